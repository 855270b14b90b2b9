#include "ui/viewer/LogView.h"

#include <QTextBlock>
#include <algorithm>

#include "ui/viewer/ListingProgress.h"

namespace {

// Some 4 000 lines of a run log: a few hundredths of a second of work for the
// document, so the windows keep being painted in between.
constexpr qsizetype kPieceLength = 1 << 18;
// A line whose markers have their colours (a block's state starts at -1).
constexpr int kColoured = 1;

}  // namespace

TLogView::TLogView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // The caret shows where a search stopped.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setUndoRedoEnabled(false);
  // Wrapping would lay out every line of a large log again at each resize.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  markerFormat_.setForeground(Qt::red);
  markerFormat_.setFontWeight(QFont::Bold);
}

void TLogView::Load(const QString& text, TListingPump& pump) {
  clear();
  markers_.clear();
  QTextCursor end(document());
  qsizetype start = 0;
  while (start < text.size()) {
    // Pieces end after a line feed, so no line (nor a CR LF) is cut in two.
    qsizetype stop = text.size();
    if (start + kPieceLength < text.size()) {
      const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), start + kPieceLength);
      if (lineFeed >= 0) stop = lineFeed + 1;
    }
    const int firstNewBlock = document()->blockCount() - 1;
    end.movePosition(QTextCursor::End);
    end.insertText(text.mid(start, stop - start));
    IndexMarkersFrom(firstNewBlock);
    start = stop;
    pump.Step(start, text.size());
  }
  moveCursor(QTextCursor::Start);
}

void TLogView::IndexMarkersFrom(int blockNumber) {
  for (QTextBlock block = document()->findBlockByNumber(blockNumber); block.isValid(); block = block.next()) {
    FindMarkersInLine(block.text(), block.position(), markers_);
  }
}

std::optional<TMarkerHit> TLogView::MarkerFrom(int position) const {
  const auto hit = std::lower_bound(markers_.begin(), markers_.end(), position,
                                    [](const TMarkerHit& marker, int at) { return marker.Position < at; });
  if (hit == markers_.end()) return std::nullopt;
  return *hit;
}

void TLogView::PutCaret(int position) {
  QTextCursor caret(document());
  caret.setPosition(position);
  setTextCursor(caret);
  ensureCursorVisible();
}

void TLogView::paintEvent(QPaintEvent* event) {
  ColourVisibleMarkers();
  QPlainTextEdit::paintEvent(event);
}

void TLogView::ColourVisibleMarkers() {
  const QPointF offset = contentOffset();
  const qreal bottom = viewport()->height();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    if (blockBoundingGeometry(block).translated(offset).top() > bottom) break;
    if (block.userState() == kColoured) continue;
    block.setUserState(kColoured);
    const int blockEnd = block.position() + block.length();
    QList<QTextLayout::FormatRange> words;
    for (auto hit = MarkerFrom(block.position()); hit && hit->Position < blockEnd; hit = MarkerFrom(hit->Position + 1)) {
      words.append({hit->Position - block.position() + kMarkerWordOffset, hit->Length - kMarkerWordOffset, markerFormat_});
    }
    if (words.isEmpty()) continue;
    // As a syntax highlighter does: formats of the layout, not of the text.
    block.layout()->setFormats(words);
    document()->markContentsDirty(block.position(), block.length());
  }
}
