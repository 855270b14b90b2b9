#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "install/InstalledTree.h"

using testsupport::RunCommand;
using testsupport::ShellQuote;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Field(const std::string& package, const std::string& name) {
  const std::string value = RunCommand("dpkg-deb -f " + ShellQuote(package) + " " + name).output;
  return value.substr(0, value.find_last_not_of('\n') + 1);
}

// The package names of a Depends field, without versions or alternatives.
std::set<std::string> DependedOn(const std::string& depends) {
  std::set<std::string> names;
  std::istringstream in(depends);
  for (std::string item; std::getline(in, item, ',');) {
    const auto start = item.find_first_not_of(' ');
    if (start != std::string::npos) names.insert(item.substr(start, item.find_first_of(" (|", start) - start));
  }
  return names;
}

// The packages of this machine that hold a library the program is linked with.
std::set<std::string> OwnersOf(const std::string& soname) {
  std::set<std::string> owners;
  for (const std::string& line : Lines(RunCommand("dpkg -S " + ShellQuote("*/" + soname)).output)) {
    const auto colon = line.find(':');
    if (colon != std::string::npos) owners.insert(line.substr(0, colon));
  }
  return owners;
}

// The libraries an executable names as needed.
std::set<std::string> NeededLibraries(const std::string& executable) {
  std::set<std::string> libraries;
  for (const std::string& line : Lines(RunCommand("objdump -p " + ShellQuote(executable)).output)) {
    std::istringstream fields(line);
    std::string tag, soname;
    if (fields >> tag >> soname && tag == "NEEDED") libraries.insert(soname);
  }
  return libraries;
}

// The package of this build, built under umask 077 and unpacked as dpkg places it.
class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    package_ = installtest::BuildPackageIn(folder_.Path());
    ASSERT_FALSE(package_.Path.empty()) << package_.Output;
    const auto unpacked = installtest::UnpackInto(package_.Path, root_.Path());
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
  }

  const std::string& PackagePath() const { return package_.Path; }
  // A path of the package's as unpacked.
  std::string Unpacked(const std::string& path) const { return root_ / path; }
  std::string Program() const { return installtest::InstalledExecutable(root_.Path()); }

 private:
  testsupport::TempDir folder_;
  testsupport::TempDir root_;
  installtest::TPackage package_;
};

}  // namespace

TEST_F(Package, HoldsTheProgramWhereTheDesktopLooksForIt) {
  // Folders readable by all although the package was built under umask 077.
  const std::map<std::string, std::string> files = {
      {"./usr/bin/nolt2", "-rwxr-xr-x"},
      {"./usr/bin/nolt2-start", "-rwxr-xr-x"},
      {"./usr/bin/nolt2-tray", "-rwxr-xr-x"},
      {"./usr/lib/nolt2/modules/nolt2-keyring.so", "-rw-r--r--"},
      {"./usr/lib/nolt2/modules/nolt2-remote-fetch.so", "-rw-r--r--"},
      {"./usr/lib/systemd/user/nolt2.service", "-rw-r--r--"},
      {"./usr/lib/systemd/user/nolt2.timer", "-rw-r--r--"},
      {"./usr/share/applications/nolt2.desktop", "-rw-r--r--"},
      {"./usr/share/icons/hicolor/scalable/apps/nolt2.svg", "-rw-r--r--"},
      {"./usr/share/nolt2/lang/Bulgarian.lng", "-rw-r--r--"},
      {"./usr/share/nolt2/lang/English.lng", "-rw-r--r--"},
      {"./usr/share/doc/nolt2/README.md", "-rw-r--r--"},
      {"./usr/share/doc/nolt2/copyright", "-rw-r--r--"},
      {"./usr/share/doc/nolt2/changelog.gz", "-rw-r--r--"},
      {"./usr/share/man/man1/nolt2.1.gz", "-rw-r--r--"},
      {"./usr/share/man/man1/nolt2-start.1.gz", "-rw-r--r--"},
      {"./usr/share/man/man1/nolt2-tray.1.gz", "-rw-r--r--"},
      {"./usr/share/metainfo/bg.corvalen.nolt2.metainfo.xml", "-rw-r--r--"},
  };
  std::map<std::string, std::string> listed;
  for (const std::string& line : Lines(RunCommand("dpkg-deb -c " + ShellQuote(PackagePath())).output)) {
    std::istringstream fields(line);
    std::string mode, owner, size, date, time, path;
    fields >> mode >> owner >> size >> date >> time >> path;
    EXPECT_EQ(owner, "root/root") << path;
    if (mode.front() == 'd') {
      EXPECT_EQ(mode, "drwxr-xr-x") << path;
    } else {
      listed[path] = mode;
    }
  }
  EXPECT_EQ(listed, files);

  // The menu entry is valid and names the program and icon the package holds.
  const std::string entry = Unpacked("usr/share/applications/nolt2.desktop");
  const auto validation = RunCommand("desktop-file-validate " + ShellQuote(entry));
  EXPECT_EQ(validation.exitCode, 0) << validation.output;
  const std::string entryText = testsupport::ReadFile(entry);
  EXPECT_NE(entryText.find("\nExec=nolt2\n"), std::string::npos) << entryText;
  EXPECT_NE(entryText.find("\nIcon=nolt2\n"), std::string::npos) << entryText;
  EXPECT_NE(entryText.find("\nKeywords="), std::string::npos) << entryText;
}

TEST_F(Package, NamesItsVersionAndEveryPackageTheProgramNeeds) {
  EXPECT_EQ(Field(PackagePath(), "Package"), "nolt2");
  EXPECT_EQ(Field(PackagePath(), "Version"), NOLT2_VERSION);
  EXPECT_FALSE(Field(PackagePath(), "Description").empty());
  const std::string information = RunCommand("dpkg-deb -I " + ShellQuote(PackagePath())).output;
  EXPECT_NE(information.find(" Maintainer: "), std::string::npos) << information;

  const std::set<std::string> depends = DependedOn(Field(PackagePath(), "Depends"));
  // Loaded at run time, so no linker tool finds them: the 7-Zip library, the
  // SVG plug-ins that draw every icon, and Qt's own translations.
  // libcrypto too, which the command and the start program open at its first use.
  for (const char* loaded :
       {"p7zip-full", "libqt6svg6", "qt6-translations-l10n", "libsecret-1-0", "libqt6keychain1", "libssl3"}) {
    EXPECT_TRUE(depends.count(loaded)) << loaded;
  }

  // The command and its start program are made without the desktop's
  // libraries (a listing's start loads no network library either); the
  // tray program needs them.
  std::set<std::string> libraries;
  for (const char* program : {"nolt2", "nolt2-start"}) {
    const std::set<std::string> needed = NeededLibraries(Unpacked(std::string("usr/bin/") + program));
    ASSERT_TRUE(needed.count("libQt6Core.so.6")) << program;
    EXPECT_FALSE(needed.count("libQt6Gui.so.6")) << program;
    EXPECT_FALSE(needed.count("libQt6Widgets.so.6")) << program;
    // A run without a server loads no SSH, FTP or TLS library (the fetch is a module).
    EXPECT_FALSE(needed.count("libssh.so.4")) << program;
    EXPECT_FALSE(needed.count("libcurl.so.4")) << program;
    // Nor, without a secret to look up, the keyring's (it is a module too).
    EXPECT_FALSE(needed.count("libqt6keychain.so.1")) << program;
    // Nor, without encryption or a digest, the cryptography library (opened at its first use).
    EXPECT_FALSE(needed.count("libcrypto.so.3")) << program;
    libraries.insert(needed.begin(), needed.end());
  }
  EXPECT_FALSE(NeededLibraries(Program()).count("libQt6Network.so.6"));
  const std::set<std::string> fetch = NeededLibraries(Unpacked("usr/lib/nolt2/modules/nolt2-remote-fetch.so"));
  ASSERT_TRUE(fetch.count("libssh.so.4"));
  libraries.insert(fetch.begin(), fetch.end());
  const std::set<std::string> keyring = NeededLibraries(Unpacked("usr/lib/nolt2/modules/nolt2-keyring.so"));
  ASSERT_TRUE(keyring.count("libqt6keychain.so.1"));
  libraries.insert(keyring.begin(), keyring.end());
  const std::set<std::string> tray = NeededLibraries(Unpacked("usr/bin/nolt2-tray"));
  ASSERT_TRUE(tray.count("libQt6Widgets.so.6"));
  libraries.insert(tray.begin(), tray.end());
  for (const std::string& library : libraries) {
    const std::set<std::string> owners = OwnersOf(library);
    bool listed = false;
    for (const std::string& owner : owners) listed = listed || depends.count(owner) > 0;
    EXPECT_TRUE(listed) << library << " comes from a package the Depends field does not name";
  }
}

TEST_F(Package, CarriesItsLicenceChangelogManualPageAndMetadata) {
  // The licence in Debian's machine-readable form, with its holder.
  const std::string copyright = testsupport::ReadFile(Unpacked("usr/share/doc/nolt2/copyright"));
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u)
      << copyright;
  for (const char* part : {"\nFiles: *\n", "\nCopyright: " NOLT2_COPYRIGHT "\n", "\nLicense: GPL-3+\n",
                           "/usr/share/common-licenses/GPL-3"}) {
    EXPECT_NE(copyright.find(part), std::string::npos) << part;
  }

  // The changelog's newest entry is this version.
  testsupport::TempDir work;
  const std::string changelog = work / "changelog";
  ASSERT_EQ(RunCommand("gzip -dc " + ShellQuote(Unpacked("usr/share/doc/nolt2/changelog.gz")) + " > " +
                       ShellQuote(changelog))
                .exitCode,
            0);
  const auto version = RunCommand("dpkg-parsechangelog -l " + ShellQuote(changelog) + " -S Version");
  EXPECT_EQ(version.output, NOLT2_VERSION "\n");

  // The manual page renders without a warning and tells the verbs, the
  // options, the environment and the exit codes.
  const std::string manualPage = ShellQuote(Unpacked("usr/share/man/man1/nolt2.1.gz"));
  const auto warnings = RunCommand("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l " + manualPage + " 2>&1 >/dev/null");
  EXPECT_EQ(warnings.exitCode, 0);
  EXPECT_EQ(warnings.output, "");
  const auto page = RunCommand("LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l " + manualPage);
  for (const char* told : {"START", "LIST", "TEST", "EXTRACT", "--replace", "STARTDELAY=", "--help", "--version",
                           "NOLT2_HOME", "NOLT2_SHUTDOWN_COMMAND", "NOLT2_7Z_LIBRARY", "XDG_CONFIG_HOME",
                           "XDG_CACHE_HOME", "EXIT STATUS", "Nolt2.ini", "known_hosts", "Data01.log"}) {
    EXPECT_NE(page.output.find(told), std::string::npos) << told;
  }

  // Software centres accept the metadata, and it names the menu entry and this version.
  const std::string metadata = Unpacked("usr/share/metainfo/bg.corvalen.nolt2.metainfo.xml");
  const auto validation = RunCommand("appstreamcli validate --no-net --pedantic " + ShellQuote(metadata));
  EXPECT_EQ(validation.exitCode, 0) << validation.output;
  const std::string metadataText = testsupport::ReadFile(metadata);
  EXPECT_NE(metadataText.find("<launchable type=\"desktop-id\">nolt2.desktop</launchable>"), std::string::npos);
  EXPECT_NE(metadataText.find("<release version=\"" NOLT2_VERSION "\""), std::string::npos) << metadataText;
  EXPECT_NE(metadataText.find("<screenshot type=\"default\">"), std::string::npos) << metadataText;
}

TEST_F(Package, ItsSystemdUnitsPassVerification) {
  // The units as a user's manager reads them, with the manual page they name
  // found in the package.
  testsupport::TempDir runtime;
  const std::string units = Unpacked("usr/lib/systemd/user/");
  const auto verified =
      RunCommand("MANPATH=" + ShellQuote(Unpacked("usr/share/man")) + " XDG_RUNTIME_DIR=" + ShellQuote(runtime.Path()) +
                 " systemd-analyze verify --user " + ShellQuote(units + "nolt2.service") + " " +
                 ShellQuote(units + "nolt2.timer") + " 2>&1");
  EXPECT_EQ(verified.exitCode, 0) << verified.output;
  EXPECT_EQ(verified.output, "");
  const std::string service = testsupport::ReadFile(units + "nolt2.service");
  EXPECT_NE(service.find("\nExecStart=/usr/bin/env nolt2 START\n"), std::string::npos) << service;
  EXPECT_NE(testsupport::ReadFile(units + "nolt2.timer").find("\nWantedBy=timers.target\n"), std::string::npos);
}

TEST_F(Package, PassesLintianAndItsProgramIsHardened) {
  // Errors and warnings fail, and the package holds no override (its file list says so).
  const auto lintian = RunCommand("lintian --fail-on error,warning " + ShellQuote(PackagePath()));
  EXPECT_EQ(lintian.exitCode, 0) << lintian.output;
  for (const std::string& line : Lines(lintian.output)) {
    EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
  }
  // Debian 12's C library start files carry no control-flow marks, so no
  // program built there shows control-flow integrity; all else must pass.
  const auto hardening = RunCommand("hardening-check --nocfprotection " + ShellQuote(Program()));
  EXPECT_EQ(hardening.exitCode, 0) << hardening.output;
}
