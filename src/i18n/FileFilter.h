#pragma once

#include <QString>
#include <QStringList>

// The name filters of a file dialog from a translated filter text: Qt's own
// form ("Text files (*.txt);;All files (*)") stays, a Windows form
// ("Text files (*.txt)|*.txt|All Files (*.*)|*.*") is converted, and "*.*",
// which on Linux hides names without a dot, becomes "*".
QStringList QtFileFilters(const QString& filter);
