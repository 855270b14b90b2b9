/*
 * Paints its text as a path, filled with the given brush and outlined in translucent black, over a
 * transparent background; sizeHint and paintEvent measure with the same font, so the hinted size
 * fits the painted text.
 */
#include "ui/dialogs/EffectLabel.h"

#include <QPainter>
#include <QPainterPath>

TEffectLabel::TEffectLabel(const QString& text, const QFont& font, const QBrush& fill, Qt::Alignment alignment,
                           QWidget* parent)
    : QWidget(parent), text_(text), fill_(fill), alignment_(alignment) {
  setFont(font);
  setAttribute(Qt::WA_TranslucentBackground);
}

QSize TEffectLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text_) + metrics.averageCharWidth(), metrics.height()};
}

void TEffectLabel::paintEvent(QPaintEvent*) {
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(text_);
  // Half an average character of margin on the aligned side.
  const qreal x = alignment_.testFlag(Qt::AlignRight) ? width() - textWidth - metrics.averageCharWidth() / 2.0
                                                      : metrics.averageCharWidth() / 2.0;
  // Centres the letters vertically: with height 48, ascent 30 and descent 8, the baseline is (48 +
  // 30 − 8) / 2 = 35.
  const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2.0;
  QPainterPath path;
  path.addText(x, baseline, font(), text_);

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0, 0, 0, 110), 1.2));
  painter.setBrush(fill_);
  painter.drawPath(path);
}
