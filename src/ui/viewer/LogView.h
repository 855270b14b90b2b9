#pragma once

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <optional>
#include <vector>

#include "ui/viewer/LogMarkers.h"

class TListingPump;

// "RichEdit1": a run log as read-only text with the words of its failure
// markers in red bold. A log may hold a million lines, more than a text
// document takes in one call without freezing the window or than can be
// coloured at once: the text goes in piece by piece while the markers are
// indexed, and a line gets its colours when it first comes into view.
class TLogView : public QPlainTextEdit {
 public:
  explicit TLogView(QWidget* parent = nullptr);

  // Replaces the text; the caret goes to the start with nothing selected.
  void Load(const QString& text, TListingPump& pump);
  // Every marker of the text, by position in the document.
  const std::vector<TMarkerHit>& Markers() const { return markers_; }
  // The first marker that starts at or after the position.
  std::optional<TMarkerHit> MarkerFrom(int position) const;
  // Puts the caret at the position with nothing selected and scrolls it into view.
  void PutCaret(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void IndexMarkersFrom(int blockNumber);
  void ColourVisibleMarkers();

  std::vector<TMarkerHit> markers_;
  QTextCharFormat markerFormat_;
};
