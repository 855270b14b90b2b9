#pragma once

#include "remote/HostKeyTrust.h"
#include "remote/browser/RemoteSession.h"
#include "runs/MessageTable.h"

class QWidget;

// The settings dialog's side of the server keys: a new key is stored only
// when the user trusts it, a changed one replaced only when the user says so
// after seeing both fingerprints. The questions come from the connection's
// worker and are asked on the window's thread.
class THostKeyQuestions final : public IHostKeyTrust {
 public:
  THostKeyQuestions(TRemoteSession& session, QWidget& dialog, const TMessageTable& texts)
      : session_(session), dialog_(dialog), texts_(texts) {}

  bool TrustNewHost(const THostKeyFacts& facts) override;
  bool ReplaceChangedKey(const THostKeyFacts& facts) override;

 private:
  TRemoteSession& session_;
  QWidget& dialog_;
  const TMessageTable& texts_;
};
