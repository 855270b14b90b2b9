/*
 * An event filter that takes over tool-tip events: a widget's non-empty tip is escaped and shown
 * inside a pre-formatted paragraph. The event is then consumed, so Qt does not show the tip a
 * second time in its own way.
 */
#include "ui/translation/PlainToolTips.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

bool tPlainToolTips::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  const QString tip = widget->toolTip();
  // Other events, and widgets without a tip, go on to Qt unchanged.
  if (tip.isEmpty()) return false;
  const auto* help = static_cast<QHelpEvent*>(event);
  // Escaped, the tip is shown letter for letter, its line breaks kept.
  QToolTip::showText(help->globalPos(), QStringLiteral("<p style='white-space:pre'>") + tip.toHtmlEscaped() +
                                            QStringLiteral("</p>"),
                     widget);
  return true;
}
