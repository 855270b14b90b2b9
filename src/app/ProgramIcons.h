#pragma once

#include <QIcon>
#include <QList>
#include <QString>

// The icons drawn for this program (resources/icons), compiled into it.

QIcon ProgramIcon();
// The icon of that name, for example "run" or "status-error".
QIcon NamedIcon(const QString& name);
// The tray's frames: the normal set (seven, cycled while working) or the
// attention set (two, cycled to call the user).
QList<QIcon> TrayFrames(bool attention);
