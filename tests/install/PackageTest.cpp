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

}  // namespace

TEST(Package, HoldsTheProgramWhereTheDesktopLooksForIt) {
  testsupport::TempDir folder;
  const auto package = installtest::BuildPackageIn(folder.Path());
  ASSERT_FALSE(package.Path.empty()) << package.Output;

  // Folders readable by all although the package was built under umask 077.
  const std::map<std::string, std::string> files = {
      {"./usr/bin/nolt2", "-rwxr-xr-x"},
      {"./usr/share/applications/nolt2.desktop", "-rw-r--r--"},
      {"./usr/share/icons/hicolor/scalable/apps/nolt2.svg", "-rw-r--r--"},
      {"./usr/share/nolt2/lang/Bulgarian.lng", "-rw-r--r--"},
      {"./usr/share/nolt2/lang/English.lng", "-rw-r--r--"},
      {"./usr/share/doc/nolt2/README.md", "-rw-r--r--"},
  };
  std::map<std::string, std::string> listed;
  for (const std::string& line : Lines(RunCommand("dpkg-deb -c " + ShellQuote(package.Path)).output)) {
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
  testsupport::TempDir root;
  ASSERT_EQ(installtest::UnpackInto(package.Path, root.Path()).exitCode, 0);
  const std::string entry = root / "usr/share/applications/nolt2.desktop";
  const auto validation = RunCommand("desktop-file-validate " + ShellQuote(entry));
  EXPECT_EQ(validation.exitCode, 0) << validation.output;
  const std::string entryText = testsupport::ReadFile(entry);
  EXPECT_NE(entryText.find("\nExec=nolt2\n"), std::string::npos) << entryText;
  EXPECT_NE(entryText.find("\nIcon=nolt2\n"), std::string::npos) << entryText;
}

TEST(Package, NamesItsVersionAndEveryPackageTheProgramNeeds) {
  testsupport::TempDir folder;
  const auto package = installtest::BuildPackageIn(folder.Path());
  ASSERT_FALSE(package.Path.empty()) << package.Output;
  EXPECT_EQ(Field(package.Path, "Package"), "nolt2");
  EXPECT_EQ(Field(package.Path, "Version"), NOLT2_VERSION);
  EXPECT_FALSE(Field(package.Path, "Description").empty());
  const std::string information = RunCommand("dpkg-deb -I " + ShellQuote(package.Path)).output;
  EXPECT_NE(information.find(" Maintainer: "), std::string::npos) << information;

  const std::set<std::string> depends = DependedOn(Field(package.Path, "Depends"));
  // Loaded at run time, so no linker tool finds them: the 7-Zip library and
  // the SVG plug-ins that draw every icon.
  for (const char* loaded : {"p7zip-full", "libqt6svg6"}) EXPECT_TRUE(depends.count(loaded)) << loaded;

  testsupport::TempDir root;
  ASSERT_EQ(installtest::UnpackInto(package.Path, root.Path()).exitCode, 0);
  const std::string program = ShellQuote(installtest::InstalledExecutable(root.Path()));
  std::set<std::string> libraries;
  for (const std::string& line : Lines(RunCommand("objdump -p " + program).output)) {
    std::istringstream fields(line);
    std::string tag, soname;
    if (fields >> tag >> soname && tag == "NEEDED") libraries.insert(soname);
  }
  ASSERT_TRUE(libraries.count("libQt6Widgets.so.6"));
  for (const std::string& library : libraries) {
    const std::set<std::string> owners = OwnersOf(library);
    bool listed = false;
    for (const std::string& owner : owners) listed = listed || depends.count(owner) > 0;
    EXPECT_TRUE(listed) << library << " comes from a package the Depends field does not name";
  }
}
