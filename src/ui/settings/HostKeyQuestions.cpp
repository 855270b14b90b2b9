/*
 * Answers the connection's two host-key questions with a Yes/No message box whose text comes from
 * the message table, filled with host:port, the key type and the fingerprints. No is the default
 * button, so a key is trusted or replaced only on an explicit Yes.
 */
#include "ui/settings/HostKeyQuestions.h"

#include "remote/RemoteSession.h"
#include "runs/FormatText.h"
#include "ui/settings/SettingsTexts.h"
#include "ui/translation/ControlTexts.h"
#include "ui/translation/MessageBox.h"

namespace {

// Host and port joined by a colon, e.g. host "backup" and port 22 give "backup:22".
std::string Where(const THostKeyFacts& facts) { return facts.Host + ":" + std::to_string(facts.Port); }

}  // namespace

bool THostKeyQuestions::TrustNewHost(const THostKeyFacts& facts) {
  // The lambda captures the pointers and the facts by value and holds nothing of this object; the
  // answer is whatever Ask returns.
  return TRemoteSession::Ask([dialog = dialog_, texts = texts_, facts] {
    const std::string text = FormatText((*texts)[dtNewHostKey], {Where(facts), facts.KeyType, facts.Fingerprint});
    return ShowMessageBox(dialog, QMessageBox::Question, i18n::ToQt(text), QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No) == QMessageBox::Yes;
  });
}

bool THostKeyQuestions::ReplaceChangedKey(const THostKeyFacts& facts) {
  return TRemoteSession::Ask([dialog = dialog_, texts = texts_, facts] {
    // The arguments go in the order place, stored fingerprint, key type, new fingerprint, which
    // the text's placeholders must follow.
    const std::string text = FormatText((*texts)[dtChangedHostKey],
                                        {Where(facts), facts.StoredFingerprint, facts.KeyType, facts.Fingerprint});
    return ShowMessageBox(dialog, QMessageBox::Warning, i18n::ToQt(text), QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No) == QMessageBox::Yes;
  });
}
