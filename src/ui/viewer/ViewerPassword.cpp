/*
 * Gets the archive's password for the viewer's restore commands. AskPassword keeps only a
 * non-empty answer in password_. OpenForRestore tries again while the data is encrypted with no
 * password held, or the held one is refused, until the archive opens or the user gives none.
 */
#include <QInputDialog>
#include <QLineEdit>
#include <algorithm>

#include "config/SecretMemory.h"
#include "restore/RestoreError.h"
#include "ui/viewer/ViewerForm.h"

bool TForm4::AskPassword(bool again) {
  bool given = false;
  QString typed = QInputDialog::getText(this, windowTitle(), Text(again ? vtWrongPassword : vtPasswordPrompt, fileName_),
                                        QLineEdit::Password, {}, &given);
  // Cleared first, so a cancelled box leaves no password and returns false.
  WipeText(password_);
  if (given && !typed.isEmpty()) password_ = typed.toStdString();
  typed.fill(QChar(u' '));
  return !password_.empty();
}

std::unique_ptr<TRestore> TForm4::OpenForRestore(const std::function<void()>& processMessages) {
  bool again = !password_.empty();
  while (true) {
    try {
      auto archive = std::make_unique<TRestore>(fileName_, processMessages, password_);
      const auto& items = archive->Items();
      const bool encrypted = std::any_of(items.begin(), items.end(), [](const TArchiveItem& item) { return item.Encrypted; });
      if (!encrypted || !password_.empty()) return archive;
    } catch (const EArchivePasswordError&) {
      // Missing or wrong: the box says which.
    }
    if (!AskPassword(again)) return nullptr;
    again = true;
  }
}
