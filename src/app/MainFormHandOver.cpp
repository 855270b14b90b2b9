// The main window's answer to a START handed over by a later copy.
#include "app/MainForm.h"
#include "app/StartHandOver.h"

void TMainForm::OnStartHandedOver(QLocalSocket* laterCopy) {
  TStartRequest request(laterCopy);
  // Its OK would replace the settings under the run.
  if (settingsDialogOpen_) {
    request.Answer({1, archiver_.RunText[rtSettingsOpen]});
    return;
  }
  request.Accept();
  if (!archiver_.RunArchive(archiver_.ManualRunComment())) {
    request.Answer({1, archiver_.RunText[rtRunInProgress]});
    return;
  }
  request.Answer(DescribeStartOutcome(archiver_.LastRun(), archiver_.RunText));
}
