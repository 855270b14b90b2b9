/*
 * If any of DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is non-empty, nothing changes; otherwise
 * QT_QPA_PLATFORM becomes offscreen.
 */
#include "app/DisplayPlatform.h"

#include <QByteArray>
#include <QtGlobal>

bool UseOffscreenPlatformWithoutDisplay() {
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
      !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    return false;
  }
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  return true;
}
