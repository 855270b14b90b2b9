// The main window's answer to a START handed over by a later copy.
#include <QApplication>

#include "app/MainForm.h"
#include "app/StartHandOver.h"

void TMainForm::OnStartHandedOver(QLocalSocket* laterCopy) {
  TStartRequest request(laterCopy);
  // The settings dialog's OK would replace the settings under the run, and a
  // run inside any modal window's loop would stall on each box it opens.
  if (settingsDialogOpen_ || QApplication::activeModalWidget() != nullptr) {
    request.Answer({1, archiver_.RunText[rtWindowOpen]});
    return;
  }
  request.Accept();
  if (!archiver_.RunArchive(archiver_.ManualRunComment())) {
    request.Answer({1, archiver_.RunText[rtRunInProgress]});
    return;
  }
  request.Answer(DescribeStartOutcome(archiver_.LastRun(), archiver_.RunText));
}
