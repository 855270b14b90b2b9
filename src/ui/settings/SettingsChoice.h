#pragma once

#include <optional>
#include <string>

#include "config/ArchiverSettings.h"
#include "config/Kript.h"
#include "platform/RegFile.h"
#include "runs/LocaleFormat.h"

class QWidget;

// What the settings dialog is opened with.
struct TSettingsDialogInput {
  const ArchiverSettings& Settings;
  const SourceList& Sources;
  const RemoteList& Remote;
  bool StartsWithSession = false;  // the autostart entry starts this program
  bool ShutDown = false;           // the main window's shut-down command is checked
  // A first start's proposal for the archive folder; empty: the stored one.
  std::string SuggestedArchiveFolder;
  std::string KnownHostsPath;
  // The cipher the password is stored with: a password it refuses is
  // refused before OK, not lost at the next start.
  const TKript& Kript;
  platform::TMyRegFile& Store;  // where the windows' positions are kept
  const ILocaleFormat& Locale;
};

// Everything the dialog's OK takes over, checked as a whole before the
// dialog closes, so a bad box never leaves the settings half changed.
struct TSettingsChoice {
  ArchiverSettings Settings;
  SourceList Sources;
  RemoteList Remote;
  bool StartWithSession = false;
  bool ShutDown = false;
  std::optional<std::string> LanguageCode;  // none: the current language stays
  // Typed twice in the dialog, for the keyring; none: the stored one stays.
  std::optional<std::string> ArchivePassword;
  // Typed on the Remote tab, for the keyring; none: the stored one stays.
  std::optional<std::string> KeyPassphrase;
};

// A box whose value cannot be taken over, and what to tell the user.
struct TBoxProblem {
  QWidget* Box;
  std::string Message;
};
