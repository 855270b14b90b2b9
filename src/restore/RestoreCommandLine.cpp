/*
 * Runs the LIST, TEST and EXTRACT verbs from the command line. Arguments are split into operands
 * and options, an optional password file is read, and OpenArchive opens the archive, with
 * TVerbPassword deciding whether and where to look for a password. The verb then runs against
 * TRestore, its summary is mapped to an exit code, and names and reasons are printed through
 * EscapedText. A TStopOnSignals lives while a test or extraction runs, and its flag is polled as
 * StopRequested. Any std::exception raised while opening or running is printed and becomes
 * kNothingDone.
 */
#include "restore/RestoreCommandLine.h"

#include <algorithm>
#include <memory>
#include <cstdio>
#include <ostream>

#include "config/ArchivePassword.h"
#include "config/Keyring.h"
#include "config/SecretFile.h"
#include "config/SecretMemory.h"
#include "platform/CaseInsensitive.h"
#include "platform/DateTime.h"
#include "platform/ProgramFolder.h"
#include "platform/UserFolders.h"
#include "platform/StopOnSignals.h"
#include "restore/EscapedText.h"
#include "restore/ItemSelection.h"
#include "restore/Restore.h"
#include "restore/RestoreError.h"
#include "restore/TerminalPassword.h"

namespace {

constexpr int kAllGood = 0;
constexpr int kNothingDone = 1;
constexpr int kDoneWithErrors = 2;
// Taken only for EXTRACT; with another verb it falls through to the unknown-option error.
constexpr const char* kReplaceOption = "--replace";
constexpr const char* kPasswordFileOption = "--password-file";
constexpr const char* kUsage =
    "Usage: nolt2 LIST ARCHIVE [--password-file FILE]\n"
    "       nolt2 TEST ARCHIVE [--password-file FILE]\n"
    "       nolt2 EXTRACT ARCHIVE DESTINATION [NAME-MASK...] [--replace] [--password-file FILE]\n";

std::string TimeText(const TArchiveItem& item) {
  // A missing time prints "-".
  if (!item.ModifiedUnix) return "-";
  const platform::DateTimeParts parts =
      platform::DecodeDateTime(platform::FromUnixTime(static_cast<std::time_t>(*item.ModifiedUnix)));
  char text[32];
  // Formats as YYYY-MM-DD hh:mm:ss in local time; snprintf truncates to the 32-byte buffer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.year, parts.month, parts.day, parts.hour,
                parts.minute, parts.second);
  return text;
}

// One line per item: size, local time and the name it comes back under,
// a folder's with "/"; a name's line breaks are escaped like the rest.
int List(const TRestore& archive, std::ostream& out, std::ostream& err) {
  for (const TArchiveItem& item : archive.Items()) {
    // Tab-separated: size, time, name.
    out << item.Size << '\t' << TimeText(item) << '\t' << EscapedText(item.Name) << (item.Kind == TItemKind::Folder ? "/" : "")
        << '\n';
  }
  // Damage still lists every item, but the exit code becomes 2.
  if (archive.Damage().empty()) return kAllGood;
  err << "The archive is damaged: " << EscapedText(archive.Damage()) << '\n';
  return kDoneWithErrors;
}

TRestoreEvents CommandLineEvents(std::ostream& err) {
  TRestoreEvents events;
  // Polled by the reading watch; the flag comes from the TStopOnSignals that the verb holds.
  events.StopRequested = [] { return platform::TStopOnSignals::Stopped(); };
  events.OnItem = [&err](const TItemReport& report) {
    // Only failures and skips go to err, a skip prefixed with "skipped, ".
    if (report.Outcome == TItemOutcome::Failed || report.Outcome == TItemOutcome::Skipped) {
      err << EscapedText(report.Name) << ": " << (report.Outcome == TItemOutcome::Skipped ? "skipped, " : "")
          << EscapedText(report.Reason) << '\n';
    }
  };
  return events;
}

int Outcome(const TRestoreSummary& summary, std::ostream& err) {
  if (summary.Stopped) err << "Stopped before the end.\n";
  // A stop counts as done with errors even with no failure.
  return summary.Failed > 0 || summary.Stopped ? kDoneWithErrors : kAllGood;
}

int Test(TRestore& archive, const std::string& path, std::ostream& out, std::ostream& err) {
  // Held for the whole test so signals become stop requests; an empty selection reads every item.
  const platform::TStopOnSignals signals;
  const TRestoreSummary summary = archive.Test({}, CommandLineEvents(err));
  // Printed as "ARCHIVE: N files OK", with ", M failed" when there are failures.
  out << EscapedText(path) << ": " << summary.Passed << " files OK";
  if (summary.Failed > 0) out << ", " << summary.Failed << " failed";
  out << '\n';
  return Outcome(summary, err);
}

int Extract(TRestore& archive, const std::vector<std::string>& operands, bool replace, std::ostream& out,
            std::ostream& err) {
  // operands[0] is the archive, [1] the destination, the rest name masks.
  const std::vector<std::string> masks(operands.begin() + 2, operands.end());
  const std::vector<std::size_t> selection = SelectItems(archive.Items(), masks);
  // Masks that match nothing end with code 1 before the destination is made; no masks leaves the
  // selection empty, meaning every item.
  if (selection.empty() && !masks.empty()) {
    err << "Nothing in " << EscapedText(operands[0]) << " matches the names given.\n";
    return kNothingDone;
  }
  const platform::TStopOnSignals signals;
  TRestoreEvents events = CommandLineEvents(err);
  const TOverwriteAnswer answer = replace ? TOverwriteAnswer::Replace : TOverwriteAnswer::Skip;
  // Every existing file gets the same answer, and ForAll makes the planner ask only once.
  events.OnExistingFile = [answer](const std::string&) { return TOverwriteChoice{answer, true}; };
  // Copied so the wrapper prints restored paths to out and still hands failures and skips to the
  // err printer.
  const auto onItem = events.OnItem;
  events.OnItem = [&out, onItem](const TItemReport& report) {
    if (report.Outcome == TItemOutcome::Restored) out << EscapedText(report.Path) << '\n';
    onItem(report);
  };
  const TRestoreSummary summary = archive.Extract(selection, operands[1], events);
  out << summary.Passed << " restored, " << summary.Skipped << " skipped, " << summary.Failed << " failed\n";
  return Outcome(summary, err);
}

// The password of the archive: the one given, or the first the sources have
// once one is needed. Cleared when the verb ends.
class TVerbPassword {
 public:
  TVerbPassword(std::optional<std::string> given, const TPasswordSources& sources)
      : password_(std::move(given)), sources_(sources) {}
  ~TVerbPassword() {
    // Overwrites the held text before the optional releases it.
    if (password_) WipeText(*password_);
  }
  TVerbPassword(const TVerbPassword&) = delete;
  TVerbPassword& operator=(const TVerbPassword&) = delete;

  bool Known() const { return password_.has_value(); }
  // Returns a copy, or an empty string when none is known.
  std::string Text() const { return password_.value_or(std::string()); }
  bool Find(const std::string& archive) {
    // Asks at most once: after a failed search, later calls return false without asking again.
    if (password_ || asked_) return password_.has_value();
    asked_ = true;
    // Terminal first, then the keyring only when the terminal gave nothing.
    if (sources_.Terminal) password_ = sources_.Terminal(archive);
    if (!password_ && sources_.Keyring) password_ = sources_.Keyring();
    // An empty answer counts as no password.
    if (password_ && password_->empty()) password_.reset();
    return password_.has_value();
  }

 private:
  std::optional<std::string> password_;
  const TPasswordSources& sources_;
  bool asked_ = false;
};

bool AnyEncrypted(const TRestore& archive) {
  return std::any_of(archive.Items().begin(), archive.Items().end(),
                     [](const TArchiveItem& item) { return item.Encrypted; });
}

// Opens the archive, with a password where one is needed: to list enciphered
// names, or to read encrypted data (readsData). A wrong one is thrown.
std::unique_ptr<TRestore> OpenArchive(const std::string& path, bool readsData, TVerbPassword& password) {
  try {
    // First try with whatever password is known, possibly none.
    auto archive = std::make_unique<TRestore>(path, std::function<void()>{}, password.Text());
    // Enough when listing, when a password was given, or when no item is encrypted; otherwise fall
    // through to find a password and reopen.
    if (!readsData || password.Known() || !AnyEncrypted(*archive)) return archive;
  } catch (const EArchivePasswordError& error) {
    // A wrong password, or a missing one while a password is known, goes to the caller; Missing
    // without a known password falls through to asking.
    if (error.Reason == EArchivePasswordError::TReason::Wrong || password.Known()) throw;
  }
  if (!password.Find(path)) {
    throw EArchivePasswordError(EArchivePasswordError::TReason::Missing,
                                "The archive " + path +
                                    " is encrypted: give its password with --password-file FILE (a file readable "
                                    "by its owner only), type it on a terminal, or keep it in the keyring");
  }
  KeepSecretsOutOfCoreFiles();
  // Reopened with the password found; a wrong one now raises EArchivePasswordError to the caller.
  return std::make_unique<TRestore>(path, std::function<void()>{}, password.Text());
}

}  // namespace

TPasswordSources StandardPasswordSources() {
  return {
      [](const std::string& archive) { return AskPasswordOnTerminal("Password for " + EscapedText(archive) + ": "); },
      []() -> std::optional<std::string> {
        // Any keyring status other than Done yields no password.
        TKeyringRead read = ReadKeyringSecret(KeyringKey(kArchivePasswordSecret, platform::LocateProgramFolder().Path));
        if (read.Status != TKeyringStatus::Done) return std::nullopt;
        return std::move(read.Secret);
      },
  };
}

std::optional<int> RunRestoreCommand(const std::vector<std::string>& arguments, std::ostream& out,
                                     std::ostream& err, const TPasswordSources& sources) {
  // nullopt tells the caller these arguments are not a restore verb.
  if (arguments.empty()) return std::nullopt;
  // Case-insensitive: "test" becomes "TEST".
  const std::string verb = platform::ToUpperAscii(arguments.front());
  if (verb != "LIST" && verb != "TEST" && verb != "EXTRACT") return std::nullopt;
  std::vector<std::string> operands;
  bool replace = false;
  std::optional<std::string> passwordFile;
  for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument) {
    if (*argument == kReplaceOption && verb == "EXTRACT") {
      replace = true;
    } else if (*argument == kPasswordFileOption && argument + 1 != arguments.end() && !passwordFile) {
      passwordFile = *++argument;
    } else if (argument->starts_with("--")) {
      err << "Unknown option " << *argument << "\n" << kUsage;
      return kNothingDone;
    } else {
      operands.push_back(*argument);
    }
  }
  // EXTRACT needs an archive and a destination, with any number of masks after; LIST and TEST take
  // exactly one operand.
  const std::size_t least = verb == "EXTRACT" ? 2 : 1;
  if (operands.size() < least || (verb != "EXTRACT" && operands.size() > least)) {
    err << kUsage;
    return kNothingDone;
  }
  std::optional<std::string> given;
  if (passwordFile) {
    TSecretFile file = ReadSecretFile(platform::ExpandHomeFolder(*passwordFile));
    // An unreadable file prints its Problem, an empty one names the file; both end with code 1.
    if (!file.Secret || file.Secret->empty()) {
      err << EscapedText(file.Secret ? "the password file " + *passwordFile + " is empty" : file.Problem) << '\n';
      return kNothingDone;
    }
    KeepSecretsOutOfCoreFiles();
    given = std::move(file.Secret);
  }
  TVerbPassword password(std::move(given), sources);
  try {
    // LIST passes readsData false, so a password is asked for only when opening itself demands
    // one.
    const auto archive = OpenArchive(operands[0], verb != "LIST", password);
    if (verb == "LIST") return List(*archive, out, err);
    if (verb == "TEST") return Test(*archive, operands[0], out, err);
    return Extract(*archive, operands, replace, out, err);
  } catch (const std::exception& error) {
    err << EscapedText(error.what()) << '\n';
    return kNothingDone;
  }
}
