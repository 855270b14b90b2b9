// The main window's answer to a START handed over by a later copy.
#include <QApplication>

#include "app/MainForm.h"
#include "app/core/StartHandOver.h"

void TMainForm::OnStartHandedOver(QLocalSocket* laterCopy) {
  // The settings dialog's OK would replace the settings under the run, and a
  // run inside any modal window's loop would stall on each box it opens.
  if (settingsDialogOpen_ || QApplication::activeModalWidget() != nullptr) {
    TStartRequest(laterCopy).Answer({1, archiver_.RunText[rtWindowOpen]});
    return;
  }
  MakeHandedOverArchive(archiver_, laterCopy);
}
