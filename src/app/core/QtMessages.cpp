/*
 * Replaces Qt's message handling so only critical and fatal messages reach stderr.
 */
#include "app/core/QtMessages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace {

void OnlySeriousMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  // Debug, info and warning messages are dropped.
  if (type != QtCriticalMsg && type != QtFatalMsg) return;
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

void KeepQtNotesOffStderr() { qInstallMessageHandler(OnlySeriousMessages); }
