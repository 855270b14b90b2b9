#pragma once

#include "remote/HostKeyTrust.h"
#include "runs/MessageTable.h"

class QWidget;

// The settings dialog's side of the server keys: a new key is stored only
// when the user trusts it, a changed one replaced only when the user says so
// after seeing both fingerprints. The questions come from the connection's
// worker and are asked on the window's thread, and only while the dialog
// still waits for the connection: a copy may outlive the dialog.
class THostKeyQuestions final : public IHostKeyTrust {
 public:
  THostKeyQuestions(QWidget& dialog, const TMessageTable& texts) : dialog_(&dialog), texts_(&texts) {}

  bool TrustNewHost(const THostKeyFacts& facts) override;
  bool ReplaceChangedKey(const THostKeyFacts& facts) override;

 private:
  QWidget* dialog_;
  const TMessageTable* texts_;
};
