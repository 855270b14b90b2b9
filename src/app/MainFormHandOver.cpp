// The main window's answer to a START handed over by a later copy.
#include <QApplication>

#include "app/MainForm.h"
#include "app/core/StartHandOver.h"

void TMainForm::OnStartHandedOver(QLocalSocket* laterCopy) {
  // The settings dialog's OK would replace the settings under the run, and a
  // run inside any modal window's loop would stall on each box it opens.
  if (settingsDialogOpen_ || QApplication::activeModalWidget() != nullptr) {
    TStartRequest(laterCopy).Answer({1, archiver_.RunText[rtWindowOpen], {}});
    return;
  }
  auto request = std::make_unique<TStartRequest>(laterCopy);
  const TStartOutcome outcome = MakeHandedOverArchive(archiver_, *request);
  // START ends after the archive's second copy, as when it makes the archive itself.
  if (outcome.ExitCode != 1 && offsiteCopy_.Running()) {
    startsAwaitingCopy_.Add(std::move(request), outcome);
    return;
  }
  request->Answer(outcome);
}
