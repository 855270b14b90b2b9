#pragma once

#include <QLabel>
#include <QString>

// A status text that may be longer than its panel: cut with "…" at the
// panel's edge, whole in its tip, and whole in a box a click opens (a box
// that leaves a run going on, as the status may be a run's).
class TElidedStatusLabel : public QLabel {
 public:
  explicit TElidedStatusLabel(QWidget* parent);

  void SetFullText(const QString& text);
  const QString& FullText() const { return full_; }
  bool IsElided() const { return text() != full_; }

  // However long the text, the panel may be narrow.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Elide();

  QString full_;
};
