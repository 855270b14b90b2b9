/*
 * Tests how the settings file, the source list and the remote list of a program folder are loaded
 * and saved. It covers defaults for missing or bad values, one-time migrations of older keys and
 * reading files the Windows program wrote in Windows-1251. It also covers key order, file mode,
 * saving in one replacement, reporting unwritten files and applying the stored priority to the
 * process. The fixture holds one ini object, a TKript with a fixed key and an autostart entry, all
 * under a fresh temporary folder. Load and Save pass these to LoadSettings and SaveSettings, and
 * the priority tests fork so that the test runner's nice value stays as it was.
 */
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "config/Periods.h"
#include "config/Priority.h"
#include "config/SettingsStore.h"
#include "platform/FileFacts.h"
#include "platform/ProcessPriority.h"
#include "support/TempDir.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr double kSecond = platform::kOneSecond;

TDateTime At(int hour, int minute, int second) { return (hour * 3600 + minute * 60 + second) * kSecond; }

// Text as the Windows program wrote it.
std::string ToWindows1251(const std::string& utf8) {
  iconv_t converter = iconv_open("CP1251", "UTF-8");
  // Windows-1251 uses one byte per character and UTF-8 uses at least one, so an output as large as
  // the input is always enough.
  std::string out(utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  char* to = out.data();
  std::size_t inLeft = utf8.size();
  std::size_t outLeft = out.size();
  const std::size_t converted = iconv(converter, &in, &inLeft, &to, &outLeft);
  iconv_close(converter);
  EXPECT_NE(converted, static_cast<std::size_t>(-1));
  // The output is cut down to the bytes iconv actually wrote.
  out.resize(out.size() - outLeft);
  return out;
}

std::string CrLf(std::initializer_list<std::string> lines) {
  std::string text;
  // Every line ends in CR LF, the last one included, as in files written on Windows.
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Runs the body in a child process, so that the test runner keeps its
// priority; gives the body's result, which must lie within -20..200.
int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  // The child adds 20 to the body's result so that -20..200 fits the exit status byte; _exit skips
  // the test framework's exit handlers and inherited stdio buffers.
  if (child == 0) _exit(body() + 20);
  int status = 0;
  waitpid(child, &status, 0);
  // For example, a nice value of 5 leaves as status 25 and comes back as 5; -100 means the child
  // did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) - 20 : -100;
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The program folder is created before any test loads or saves in it.
  SettingsStoreTest() { mkdir(folder_.c_str(), 0700); }

  // Loaded collects the three outputs of LoadSettings and whether the priority was refused, so
  // that Save can write them back.
  struct Loaded {
    ArchiverSettings settings;
    SourceList sources;
    RemoteList remotes;
    bool priorityRefused = false;
  };

  // Files is built anew on each call from the same ini, folder and key, so tests may change ini_
  // between calls.
  SettingsFiles Files() { return {ini_, folder_, kript_}; }

  Loaded Load() {
    Loaded loaded;
    loaded.priorityRefused = LoadSettings(Files(), loaded.settings, loaded.sources, loaded.remotes).PriorityRefused;
    return loaded;
  }

  SaveSettingsResult Save(const Loaded& what) {
    return SaveSettings(Files(), what.settings, what.sources, what.remotes, autostart_, false);
  }

  std::string IniPath() const { return folder_ + "Nolt2.ini"; }
  std::string SourceListPath() const { return folder_ + "Nolt.lst"; }

  testsupport::TempDir dir_;
  std::string folder_ = dir_ / "program/";
  // ini_ is declared after folder_ so that it can be built from it; it reads the same path that
  // IniPath gives.
  platform::TMyIniFile ini_{folder_ + "Nolt2.ini"};
  TKript kript_ = [] {
    TKript kript;
    kript.SetKod("pelk07rd");
    return kript;
  }();
  // Both autostart folders lie inside the temporary folder, so saving never touches the user's
  // real autostart entries.
  TAutostartEntry autostart_{dir_ / "autostart/", dir_ / "system-autostart/", "/opt/nolt2/nolt2"};
};

TEST_F(SettingsStoreTest, FreshInstallationGivesTheDefaults) {
  const Loaded loaded = Load();
  ArchiverSettings expected;
  expected.ArchiveFolder = folder_;
  expected.ArchiveFolderChosen = false;  // the program folder only stands in
  // The whole struct is compared, so every other field must keep its default value on a fresh
  // installation.
  EXPECT_EQ(loaded.settings, expected);
  EXPECT_EQ(loaded.settings.CompressionLevel, 3);
  EXPECT_EQ(loaded.settings.BlockSize, 1457600);
  EXPECT_EQ(loaded.settings.NoCompressMasks, "*.zip;*.rar;*.arj;*.j;*.7z");
  EXPECT_TRUE(loaded.settings.Periods.empty());
  EXPECT_TRUE(loaded.sources.empty());
  EXPECT_TRUE(loaded.remotes.empty());
  EXPECT_FALSE(loaded.settings.EncryptArchives);
  EXPECT_FALSE(platform::FileExists(IniPath()));  // loading alone writes nothing
}

TEST_F(SettingsStoreTest, BadValuesGiveDefaultsAndLoadingGoesOn) {
  WriteFile(IniPath(), CrLf({"[Архивиране]", "Изчакване=abc", "Ниво на компресия=0x7", "Pass SSH=NOT HEX",
                             "User SSH=иван", "Час до=yes", "Път до архивите=/srv/архиви", "Солиден архив=0",
                             "Второ копие (брой)=-3", "Шифроване=1", "[Периоди]", "От_0=25:00:00", "До_0=", "От_1=07:30:00", "До_1=08:00"}));
  // Each bad value falls back or is read partly. Text for the wait gives 60, and "0x7" as the
  // level gives 7. A non-hex stored password gives an empty one, and "yes" for the end switch
  // turns ends on. A period starting at hour 25 is dropped, while an end without seconds is
  // accepted.
  const Loaded loaded = Load();
  EXPECT_EQ(loaded.settings.WaitSeconds, 60);
  EXPECT_EQ(loaded.settings.CompressionLevel, 7);
  EXPECT_EQ(loaded.settings.RemotePassword, "");
  EXPECT_EQ(loaded.settings.RemoteUser, "иван");
  EXPECT_TRUE(loaded.settings.PeriodsHaveEnd);
  EXPECT_FALSE(loaded.settings.SolidArchive);
  EXPECT_EQ(loaded.settings.ArchiveFolder, "/srv/архиви/");
  EXPECT_TRUE(loaded.settings.ArchiveFolderChosen);
  EXPECT_EQ(loaded.settings.Periods, (std::vector<TPeriod>{{At(7, 30, 0), At(8, 0, 0)}}));
  // A negative count of off-site copies keeps as many as the archive folder.
  EXPECT_EQ(loaded.settings.OffsiteKeptCount, 0);
  EXPECT_TRUE(loaded.settings.EncryptArchives);
}

TEST_F(SettingsStoreTest, LegacyPeriodBecomesThePeriodsSectionOnce) {
  const struct {
    const char* start;
    const char* end;
    TPeriod expected;
  } cases[] = {
      {"02:00:00", "06:00:00", {At(2, 0, 0), At(6, 0, 0)}},
      {"никога", "", {At(2, 0, 0), At(23, 59, 59)}},  // unreadable times take the old defaults
  };
  // The first case migrates readable start and end times. In the second case the start cannot be
  // read and the end is empty, so the old defaults of 02:00:00 to 23:59:59 are used.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    WriteFile(IniPath(), CrLf({"[Архивиране]", std::string("Начало на архивиране=") + c.start,
                               "Изчакване=30", std::string("Край на архивиране=") + c.end}));
    const Loaded first = Load();
    EXPECT_EQ(first.settings.Periods, std::vector<TPeriod>{c.expected});
    // After the first load, both legacy keys are gone and the periods section holds one pair,
    // while the wait value is kept.
    const std::string migrated = ReadFile(IniPath());
    EXPECT_FALSE(ini_.ValueExists("Архивиране", "Начало на архивиране"));
    EXPECT_FALSE(ini_.ValueExists("Архивиране", "Край на архивиране"));
    EXPECT_EQ(ini_.ReadSection("Периоди"), (std::vector<std::string>{"От_0", "До_0"}));
    EXPECT_EQ(ini_.ReadInteger("Архивиране", "Изчакване", 0), 30);

    // A second load finds nothing left to migrate: it gives the same settings and leaves the file
    // byte for byte unchanged.
    const Loaded second = Load();
    EXPECT_EQ(second.settings, first.settings);
    EXPECT_EQ(ReadFile(IniPath()), migrated);
  }
}

TEST_F(SettingsStoreTest, SubFolderSwitchRewritesTheMasksOnce) {
  WriteFile(IniPath(), CrLf({"[Архивиране]", "Под-папки=1"}));
  WriteFile(SourceListPath(), CrLf({"/data/*.doc", "/report.txt", "*.txt", "/home/u/документи/?*.odt"}));
  const Loaded first = Load();
  const SourceList expected{"/data/*/*.doc", "/report.txt", "*/*.txt", "/home/u/документи/*/?*.odt"};
  EXPECT_EQ(first.sources, expected);
  EXPECT_EQ(ReadFile(SourceListPath()), CrLf({"/data/*/*.doc", "/report.txt", "*/*.txt", "/home/u/документи/*/?*.odt"}));
  EXPECT_EQ(ini_.ReadString("Архивиране", "Под-папки", ""), "0");

  // Loading again must leave both files as they are.
  const std::string iniAfter = ReadFile(IniPath());
  EXPECT_EQ(Load().sources, expected);
  EXPECT_EQ(ReadFile(SourceListPath()), CrLf({"/data/*/*.doc", "/report.txt", "*/*.txt", "/home/u/документи/*/?*.odt"}));
  EXPECT_EQ(ReadFile(IniPath()), iniAfter);
}

TEST_F(SettingsStoreTest, SubFolderMigrationIsNeverAppliedTwice) {
  WriteFile(IniPath(), CrLf({"[Архивиране]", "Под-папки=1"}));
  WriteFile(SourceListPath(), CrLf({"/data/*.doc", "/report.txt"}));
  const SourceList migrated = Load().sources;
  EXPECT_EQ(migrated, (SourceList{"/data/*/*.doc", "/report.txt"}));
  // The list was stored but the switch could not be cleared (its write failed).
  ASSERT_TRUE(ini_.WriteBool("Архивиране", "Под-папки", true));
  EXPECT_EQ(Load().sources, migrated);
  EXPECT_EQ(ReadFile(SourceListPath()), CrLf({"/data/*/*.doc", "/report.txt"}));
}

TEST_F(SettingsStoreTest, PeriodEndsAreReadOrDerived) {
  // With ends off, the stored ends are ignored: each end is one second before the next start, and
  // the last wraps to one second before the first.
  WriteFile(IniPath(), CrLf({"[Архивиране]", "Час до=0", "[Периоди]", "От_0=08:00:00", "До_0=", "От_1=12:00:00",
                             "До_1=", "От_2=18:00:00", "До_2="}));
  EXPECT_EQ(Load().settings.Periods,
            (std::vector<TPeriod>{{At(8, 0, 0), At(12, 0, 0) - kSecond},
                                  {At(12, 0, 0), At(18, 0, 0) - kSecond},
                                  {At(18, 0, 0), At(8, 0, 0) - kSecond}}));

  WriteFile(IniPath(), CrLf({"[Архивиране]", "Час до=0", "[Периоди]", "От_0=00:00:00", "До_0="}));
  EXPECT_EQ(Load().settings.Periods, (std::vector<TPeriod>{{0, -kSecond}}));

  // With ends on, an empty end gives a one-second period, and a trailing start with no end key is
  // dropped.
  WriteFile(IniPath(), CrLf({"[Архивиране]", "Час до=1", "[Периоди]", "От_0=08:00:00", "До_0=", "От_1=09:00:00"}));
  EXPECT_EQ(Load().settings.Periods, (std::vector<TPeriod>{{At(8, 0, 0), At(8, 0, 1)}}));
}

TEST_F(SettingsStoreTest, SavesKeysInOrderAndPeriodsWithOrWithoutEnds) {
  // A section from an earlier save with more periods must go entirely.
  WriteFile(IniPath(), CrLf({"[Периоди]", "От_0=01:00:00", "До_0=02:00:00", "От_1=03:00:00", "До_1=04:00:00",
                             "От_2=05:00:00", "До_2=06:00:00"}));
  Loaded what;
  // The second period runs past midnight, and it must be saved as written.
  what.settings.Periods = {{At(8, 0, 0), At(9, 30, 0)}, {At(22, 0, 0), At(1, 0, 0)}};
  for (const bool haveEnd : {true, false}) {
    what.settings.PeriodsHaveEnd = haveEnd;
    ASSERT_TRUE(Save(what).Saved());
    const std::string expected = haveEnd ? CrLf({"[Периоди]", "От_0=08:00:00", "До_0=09:30:00", "От_1=22:00:00",
                                                 "До_1=01:00:00"})
                                         : CrLf({"[Периоди]", "От_0=08:00:00", "До_0=", "От_1=22:00:00", "До_1="});
    const std::string file = ReadFile(IniPath());
    // The comparison runs from the section header to the end of the file, so the periods section
    // must come last. The three older pairs must leave nothing behind.
    EXPECT_EQ(file.substr(file.find("[Периоди]")), expected);
  }
  EXPECT_EQ(ini_.ReadSection("Архивиране"),
            (std::vector<std::string>{"Път до архивите", "Изчакване", "Предоставено дисково пространство",
                                      "Нарастване на архива", "Нарастване на архива (тип)", "Файлове без компресия",
                                      "Файлове без архивиране", "Не сваля непромемени файлове", "Ниво на компресия",
                                      "Приоритет", "Солиден архив", "Тип на блока", "Размер на блока", "Protocol",
                                      "Host SSH", "User SSH", "Pass SSH", "PrivKey SSH", "Файл с паролата на ключа",
                                      "TimeOut", "FTP активен режим", "Архиватор",
                                      "Час до", "Тестване на архива", "Шифроване", "Файл с паролата",
                                      "Второ копие", "Второ копие (брой)"}));
  struct stat st {};
  ASSERT_EQ(stat(IniPath().c_str(), &st), 0);
  // The saved settings file is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsStoreTest, SavedSettingsLoadBackTheSame) {
  Loaded what;
  ArchiverSettings& s = what.settings;
  // The values are non-ASCII where text is allowed and differ from the defaults, so a field that
  // failed to round-trip would show up.
  s.ArchiveFolder = "/home/иван/Архиви на «Нолт»/";
  s.ArchiverType = kArchiverSevenZip;
  s.CompressionLevel = 9;
  s.Priority = 7;  // leaves the test's own priority alone
  s.WaitSeconds = 5;
  s.SpaceAllowanceMB = 2048;
  s.GrowthValue = 300;
  s.GrowthUnit = kGrowthKB;
  s.NoCompressMasks = "*.jpg;*.МР3";
  s.ExcludeMasks = "*.tmp;~*";
  s.SolidArchive = false;
  s.BlockType = 4;
  // A negative block size must also round-trip.
  s.BlockSize = -1;
  s.RemoteProtocol = kProtocolFtp;
  s.RemoteHost = "files.example.test:2121";
  s.RemoteUser = "архиватор";
  s.RemotePassword = "S3cr.t!@#";
  s.RemotePrivateKey = "/home/иван/.ssh/id_ed25519";
  s.RemoteKeyPassphraseFile = "/home/иван/.ssh/id_ed25519.pass";
  s.RemoteFtpActiveMode = true;
  s.RemoteTimeout = 12345;
  s.SkipUnchangedRemote = false;
  s.EncryptArchives = true;
  s.ArchivePasswordFile = "/home/иван/.config/архив.pass";
  s.OffsiteDestination = "архив s3:кофа/nolt2";
  s.OffsiteKeptCount = 12;
  // A duplicate source entry is kept, and the order of both lists is kept.
  what.sources = {"/home/иван/документи/*/*.odt", "/srv/données/日本/*.txt", "/srv/données/日本/*.txt", "relative/*.c"};
  what.remotes = {"/var/www/сайт/index.html", "backup/ü.sql"};
  for (const bool haveEnd : {true, false}) {
    SCOPED_TRACE(haveEnd);
    s.PeriodsHaveEnd = haveEnd;
    s.Periods = {{At(23, 0, 0), At(1, 15, 30)}, {At(0, 0, 0), At(6, 0, 0)}, {At(12, 0, 1), At(12, 0, 2)}};
    // With ends off, loading derives the ends, so the expected ends are derived the same way
    // before comparing.
    if (!haveEnd) DerivePeriodEnds(s.Periods);
    ASSERT_TRUE(Save(what).Saved());
    // The stored password takes four hex digits per character.
    EXPECT_EQ(ini_.ReadString("Архивиране", "Pass SSH", "").size(), 4 * s.RemotePassword.size());
    const Loaded loaded = Load();
    EXPECT_EQ(loaded.settings, s);
    EXPECT_EQ(loaded.sources, what.sources);
    EXPECT_EQ(loaded.remotes, what.remotes);
  }
}

TEST_F(SettingsStoreTest, ReadsTheFilesOfTheWindowsProgram) {
  // The file is written as the Windows program wrote it: Windows-1251 text, CR LF line ends and a
  // blank line between sections, with one-digit hours. The values must load as UTF-8, and the
  // folder must gain a trailing slash.
  WriteFile(IniPath(), ToWindows1251(CrLf({
                           "[Архивиране]",
                           "Път до архивите=/home/иван/Архиви",
                           "Изчакване=120",
                           "Файлове без компресия=*.zip;*.рар",
                           "Нарастване на архива (тип)=3",
                           "Host SSH=сървър.bg:22",
                           "Pass SSH=A1ABB1B47773BCADADB0ABB87588B2B7",
                           "Архиватор=1",
                           "Час до=1",
                           "",
                           "[Периоди]",
                           "От_0=2:00:00",
                           "До_0=6:30:00",
                       })));
  WriteFile(SourceListPath(), ToWindows1251(CrLf({"/home/иван/Документи/*.doc", "/home/иван/Снимки/*/*.*"})));
  const Loaded loaded = Load();
  EXPECT_EQ(loaded.settings.ArchiveFolder, "/home/иван/Архиви/");
  EXPECT_EQ(loaded.settings.WaitSeconds, 120);
  EXPECT_EQ(loaded.settings.NoCompressMasks, "*.zip;*.рар");
  EXPECT_EQ(loaded.settings.GrowthUnit, kGrowthMB);
  EXPECT_EQ(loaded.settings.RemoteHost, "сървър.bg:22");
  // The stored text deciphers with the fixture's key to the same password as in the Kript test.
  EXPECT_EQ(loaded.settings.RemotePassword, "Pa55w.rd");
  EXPECT_EQ(loaded.settings.ArchiverType, kArchiverSevenZip);
  EXPECT_EQ(loaded.settings.Periods, (std::vector<TPeriod>{{At(2, 0, 0), At(6, 30, 0)}}));
  EXPECT_EQ(loaded.sources, (SourceList{"/home/иван/Документи/*.doc", "/home/иван/Снимки/*/*.*"}));
}

TEST_F(SettingsStoreTest, RefusedPasswordIsStoredEmptyAndReported) {
  const struct {
    std::string password;
    std::string_view message;
  } cases[] = {
      {"pass word", TKript::kUnallowedSymbol},
      {"парола", TKript::kUnallowedSymbol},
      {std::string(40, 'z'), TKript::kPasswordTooLong},
  };
  // A refused password does not stop the save. No file is reported unwritten, the refusal text is
  // returned, and the password key is stored empty while other keys such as the host are written.
  for (const auto& c : cases) {
    Loaded what;
    what.settings.RemoteHost = "host";
    what.settings.RemotePassword = c.password;
    const SaveSettingsResult result = Save(what);
    EXPECT_EQ(result.PasswordRefusal, c.message) << c.password;
    EXPECT_TRUE(result.UnwrittenFiles.empty());
    EXPECT_EQ(ini_.ReadString("Архивиране", "Pass SSH", "-"), "");
    EXPECT_EQ(ini_.ReadString("Архивиране", "Host SSH", ""), "host");
    EXPECT_EQ(Load().settings.RemotePassword, "");
  }
}

// A day of one-minute periods is saved in one replacement of the file: a kill
// at any moment leaves the whole old schedule or the whole new one.
TEST_F(SettingsStoreTest, SavesTheSettingsFileInOneReplacement) {
  Loaded what;
  what.settings.PeriodsHaveEnd = false;
  // A whole day of one-minute periods makes 1440 pairs, so the settings file grows large.
  for (int minute = 0; minute < 1440; ++minute) what.settings.Periods.push_back({At(0, minute, 0), 0});
  DerivePeriodEnds(what.settings.Periods);
  ASSERT_TRUE(Save(what).Saved());  // the file exists: every later save replaces it

  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The folder is watched for files moved into it or closed after writing; a save that touched the
  // settings file more than once would count more than one event.
  ASSERT_GE(inotify_add_watch(watch, folder_.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  ASSERT_TRUE(Save(what).Saved());
  int replacements = 0;
  alignas(inotify_event) char events[64 * 1024];
  // The non-blocking read drains every queued event; each record is a header followed by its name,
  // whose padded length is in len.
  for (ssize_t length; (length = read(watch, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // Events for other names, such as the list files, are not counted.
      if (event->len > 0 && std::string(event->name) == "Nolt2.ini") ++replacements;
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  EXPECT_EQ(replacements, 1);
  EXPECT_EQ(Load().settings.Periods, what.settings.Periods);
}

TEST_F(SettingsStoreTest, ReportsFilesThatCouldNotBeWritten) {
  // A plain file stands where the autostart folder should be, so that entry cannot be written
  // either.
  WriteFile(dir_ / "not-a-folder", "");
  platform::TMyIniFile nowhere(dir_ / "missing/Nolt2.ini");
  const SettingsFiles files{nowhere, dir_ / "missing/", kript_};
  const TAutostartEntry blocked(dir_ / "not-a-folder/autostart", dir_ / "system", "/opt/nolt2/nolt2");
  const SaveSettingsResult result = SaveSettings(files, ArchiverSettings{}, {"/a"}, {"/b"}, blocked, true);
  // All four files are reported in this order: the settings file, the source list, the remote list
  // and the user's autostart file.
  EXPECT_EQ(result.UnwrittenFiles,
            (std::vector<std::string>{dir_ / "missing/Nolt2.ini", dir_ / "missing/Nolt.lst",
                                      dir_ / "missing/NoltSSH.lst", blocked.UserFile()}));
  EXPECT_FALSE(result.Saved());
}

TEST_F(SettingsStoreTest, AppliesThePriorityIndex) {
  // The helper writes the index and then, in a child, sets the nice value to 5 and loads. It
  // returns the nice value that results, or 100 if 5 could not be set.
  const auto niceAfterLoading = [this](const std::string& index) {
    WriteFile(IniPath(), CrLf({"[Архивиране]", "Приоритет=" + index}));
    return InChild([this] {
      if (!platform::SetProcessNiceValue(5)) return 100;
      Load();
      return platform::ProcessNiceValue();
    });
  };
  // Index 0 gives idle, and the unknown indexes 7 and -1 leave 5. An unreadable index gives the
  // default, normal, which an ordinary user cannot lower to from 5, so only root reaches it.
  EXPECT_EQ(niceAfterLoading("0"), platform::kNiceIdle);
  EXPECT_EQ(niceAfterLoading("7"), 5);
  EXPECT_EQ(niceAfterLoading("-1"), 5);
  EXPECT_EQ(niceAfterLoading("x"), geteuid() == 0 ? platform::kNiceNormal : 5);  // the default, normal
  if (geteuid() != 0) GTEST_SKIP() << "raising the priority needs root";
  // Indexes 2 and 3 raise the priority, which needs root, so the test is skipped without it.
  EXPECT_EQ(niceAfterLoading("2"), platform::kNiceHigh);
  EXPECT_EQ(niceAfterLoading("3"), platform::kNiceRealTime);
}

TEST_F(SettingsStoreTest, APriorityTheSystemRefusesIsReported) {
  WriteFile(IniPath(), CrLf({"[Архивиране]", "Приоритет=1"}));
  const int refused = InChild([this] {
    // Idle first; going back to normal then needs a privilege this user lacks.
    if (!platform::SetProcessNiceValue(platform::kNiceIdle)) return 100;
    // As root, the child switches to another user id so that it lacks the privilege, just as an
    // ordinary user would.
    if (geteuid() == 0 && setuid(65534) != 0) return 101;
    const bool onLoad = Load().priorityRefused;
    const bool onSave = Save(Load()).PriorityRefused;
    // The child returns 1 only if both loading and saving report the refusal.
    return onLoad && onSave ? 1 : 0;
  });
  EXPECT_EQ(refused, 1);
  // An index the settings do not know changes nothing and is no refusal.
  WriteFile(IniPath(), CrLf({"[Архивиране]", "Приоритет=7"}));
  // This load runs in the test process itself; an index that is not known is not applied, so it
  // cannot be refused.
  EXPECT_FALSE(Load().priorityRefused);
}

TEST(Priority, RefusalLeavesThePriorityUnchanged) {
  const int nice = InChild([] {
    if (!platform::SetProcessNiceValue(5)) return 100;
    if (geteuid() == 0 && setuid(65534) != 0) return 101;  // without the privilege to raise it
    // SetProcessPriority returns false when the system refuses, and the nice value must stay at 5.
    if (SetProcessPriority(3)) return 102;
    return platform::ProcessNiceValue();
  });
  EXPECT_EQ(nice, 5);
}

}  // namespace
