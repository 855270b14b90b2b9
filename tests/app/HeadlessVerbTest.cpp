// The verbs as a server or cron runs them: no display, no session bus, no
// runtime folder, in a C or a Bulgarian or an English locale; their process
// never maps the desktop's libraries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <regex>
#include <sstream>

#include "app/ProgramProcess.h"

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

// Libraries and plug-ins only a window needs.
const std::regex kDesktopLibrary(
    R"(libQt6(Gui|Widgets|XcbQpa|OpenGL)|libX11|libxcb|libGL|libEGL|libOpenGL|libwayland|libfontconfig|libfreetype|/platforms/)");

// Libraries only a run that fetches from a server or looks a secret up needs:
// the SSH, FTP and TLS clients and the keyring with its D-Bus libraries.
const std::regex kServerLibrary(
    R"(libssh|libcurl|libgnutls|libsecret|libgio|nolt2-remote-fetch|libqt6keychain|libQt6DBus|libdbus-1|nolt2-keyring)");

// What only an encrypted archive or a digest needs: opened at its first use.
const std::regex kCryptographyLibrary(R"(libcrypto\.so)");

// The mapped lines that name one of the libraries, one per line; empty when none.
std::string LibrariesIn(const std::string& maps, const std::regex& libraries) {
  std::string found;
  std::istringstream lines(maps);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, libraries)) found += line + "\n";
  }
  return found;
}

std::string DesktopLibrariesIn(const std::string& maps) { return LibrariesIn(maps, kDesktopLibrary); }

// A world without anything a desktop session gives, whose copies leave
// their map at the end.
void WithoutSession(TProgramWorld& world, const std::string& mapsLog) {
  for (const char* name : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY", "XDG_SESSION_TYPE"}) {
    world.UnsetVariable(QString::fromLatin1(name));
  }
  world.SetVariable(QStringLiteral("LD_PRELOAD"), QStringLiteral(MAPS_SPY_LIBRARY));
  world.SetVariable(QStringLiteral("MAPS_SPY_LOG"), QString::fromStdString(mapsLog));
}

}  // namespace

TEST(HeadlessVerbs, StartMakesTheArchiveInTheUsersLanguageWithoutAnyDesktopLibrary) {
  const struct {
    const char* locale;
    const char* outcome;
  } cases[] = {{"C", "Data01.zip: В архива са добавени 1 файла"},
               {"bg_BG.UTF-8", "Data01.zip: В архива са добавени 1 файла"},
               {"en_GB.UTF-8", "Data01.zip: Files added to the archive: 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    TProgramWorld world;
    world.ConfigureArchiving();
    world.Locale = c.locale;
    const std::string mapsLog = world.ArchiveFolder() + "../maps";
    WithoutSession(world, mapsLog);
    const TProgramWorld::Ended ended = world.RunToEnd({QStringLiteral("START")}, 30s);
    ASSERT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_THAT(ended.out, HasSubstr(c.outcome));
    const std::string maps = testsupport::ReadFile(mapsLog);
    ASSERT_THAT(maps, HasSubstr("libQt6Core"));
    EXPECT_EQ(DesktopLibrariesIn(maps), "");
    // Nor, without a server to fetch from, any library of the fetch, nor
    // without a password the cryptography library.
    EXPECT_EQ(LibrariesIn(maps, kServerLibrary), "");
    EXPECT_EQ(LibrariesIn(maps, kCryptographyLibrary), "");
  }
}

TEST(HeadlessVerbs, ListTestAndExtractMapNoDesktopLibrary) {
  TProgramWorld world;
  world.ConfigureArchiving();
  ASSERT_EQ(world.Run({QStringLiteral("START")}, 30s), 0);
  const QString archive = QString::fromStdString(world.ArchiveFolder() + "Data01.zip");
  const QString destination = QString::fromStdString(world.ArchiveFolder() + "../restored");
  const std::string mapsLog = world.ArchiveFolder() + "../maps";
  WithoutSession(world, mapsLog);
  const struct {
    QStringList arguments;
    const char* said;
  } cases[] = {{{QStringLiteral("LIST"), archive}, "notes.txt"},
               {{QStringLiteral("test"), archive}, "1 files OK"},
               {{QStringLiteral("EXTRACT"), archive, destination}, "1 restored"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const TProgramWorld::Ended ended = world.RunToEnd(c.arguments, 30s);
    ASSERT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_THAT(ended.out, HasSubstr(c.said));
    const std::string maps = testsupport::ReadFile(mapsLog);
    ASSERT_THAT(maps, HasSubstr("libQt6Core"));
    EXPECT_EQ(DesktopLibrariesIn(maps), "");
    EXPECT_EQ(LibrariesIn(maps, kServerLibrary), "");
    EXPECT_EQ(LibrariesIn(maps, kCryptographyLibrary), "");
  }
}

// The settings of an encrypted ZIP run, whose password is in an owner-only file.
std::string EncryptedZipSettings(const TProgramWorld& world) {
  const std::string passwordFile = world.ArchiveFolder() + "../password";
  testsupport::WriteFile(passwordFile, "таен ключ 7\n");
  chmod(passwordFile.c_str(), 0600);
  return "Шифроване=1\r\nФайл с паролата=" + passwordFile + "\r\n";
}

TEST(HeadlessVerbs, AnEncryptedRunAndItsTestLoadTheCryptographyLibrary) {
  TProgramWorld world;
  world.ConfigureArchiving(true, EncryptedZipSettings(world));
  const std::string mapsLog = world.ArchiveFolder() + "../maps";
  WithoutSession(world, mapsLog);
  const TProgramWorld::Ended made = world.RunToEnd({QStringLiteral("START")}, 30s);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_NE(LibrariesIn(testsupport::ReadFile(mapsLog), kCryptographyLibrary), "");
  const QString archive = QString::fromStdString(world.ArchiveFolder() + "Data01.zip");
  const TProgramWorld::Ended tested = world.RunToEnd(
      {QStringLiteral("TEST"), archive, QStringLiteral("--password-file"),
       QString::fromStdString(world.ArchiveFolder() + "../password")},
      30s);
  ASSERT_EQ(tested.exitCode, 0) << tested.err;
  EXPECT_THAT(tested.out, HasSubstr("1 files OK"));
  EXPECT_NE(LibrariesIn(testsupport::ReadFile(mapsLog), kCryptographyLibrary), "");
}

TEST(HeadlessVerbs, ACryptographyLibraryThatCannotBeLoadedIsSaidWithWhatToDo) {
  // Found first by its name, and lacking every call the program makes.
  const auto withBrokenLibrary = [](TProgramWorld& world) {
    world.SetVariable(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(BROKEN_CRYPTO_FOLDER));
  };
  const std::string problem = "the cryptography library libcrypto.so.3 cannot be loaded (";
  const std::string whatToDo = "); install the program again";
  {
    SCOPED_TRACE("an encrypted run makes no archive");
    TProgramWorld world;
    world.ConfigureArchiving(true, EncryptedZipSettings(world));
    withBrokenLibrary(world);
    const TProgramWorld::Ended ended = world.RunToEnd({QStringLiteral("START")}, 30s);
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_THAT(ended.err, HasSubstr(problem));
    const std::string log = testsupport::ReadFile(world.ArchiveFolder() + "Data01.log");
    EXPECT_THAT(log, HasSubstr(problem));
    EXPECT_THAT(log, HasSubstr(whatToDo));
  }
  {
    SCOPED_TRACE("a second copy cannot be verified, so it is not made");
    TProgramWorld world;
    const std::string second = world.ArchiveFolder() + "../second";
    world.ConfigureArchiving(true, "Второ копие=" + second + "\r\n");
    QDir().mkpath(QString::fromStdString(second));
    withBrokenLibrary(world);
    const TProgramWorld::Ended ended = world.RunToEnd({QStringLiteral("START")}, 30s);
    EXPECT_EQ(ended.exitCode, 2);
    EXPECT_THAT(ended.out, HasSubstr("Data01.zip: В архива са добавени 1 файла"));
    EXPECT_THAT(ended.err, HasSubstr("не е направено: копията не могат да бъдат проверени: " + problem));
    EXPECT_THAT(ended.err, HasSubstr(whatToDo));
    EXPECT_TRUE(QDir(QString::fromStdString(second)).isEmpty());
  }
}
