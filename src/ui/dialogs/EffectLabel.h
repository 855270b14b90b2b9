#pragma once

#include <QBrush>
#include <QWidget>

// Text painted with a brush, so a caption can be filled with a gradient, and
// outlined so that light text stays readable on any background.
class TEffectLabel : public QWidget {
  Q_OBJECT

 public:
  TEffectLabel(const QString& text, const QFont& font, const QBrush& fill, Qt::Alignment alignment,
               QWidget* parent = nullptr);

  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QBrush fill_;
  Qt::Alignment alignment_;
};
