/*
 * Keeps the full text and shows it cut to the label's width with an ellipsis, recomputed on every
 * text change and resize. When the text is cut, a tooltip and a pointing cursor appear, and a left
 * click opens a box with the whole text.
 */
#include "app/ElidedStatusLabel.h"

#include <QMessageBox>
#include <QMouseEvent>

TElidedStatusLabel::TElidedStatusLabel(QWidget* parent) : QLabel(parent) {
  // Comments and translated patterns are shown as they are, never as markup.
  setTextFormat(Qt::PlainText);
}

void TElidedStatusLabel::SetFullText(const QString& text) {
  full_ = text;
  Elide();
}

// A zero width lets layouts shrink the label below its text; Elide then shortens what is shown.
QSize TElidedStatusLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void TElidedStatusLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void TElidedStatusLabel::Elide() {
  const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width());
  setText(shown);
  // When the text fits, the tooltip is cleared, so a stale one never lingers.
  setToolTip(shown != full_ ? full_ : QString());
  setCursor(shown != full_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TElidedStatusLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !IsElided()) return;
  // Not modal: a run under it would wait for the box.
  auto* box = new QMessageBox(QMessageBox::Information, window()->windowTitle(), full_, QMessageBox::Ok, window());
  box->setObjectName(QStringLiteral("StatusTextBox"));
  box->setTextFormat(Qt::PlainText);
  // The box deletes itself when closed, and its parent window also owns it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}
