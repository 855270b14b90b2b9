/*
 * Scans the command line for --help, --version or an unknown dash option before QApplication sees
 * it, and turns what it finds into output and an exit code. Qt's own options are passed over,
 * together with the value of those that take one, so they reach QApplication untouched. A command
 * line that begins with a verb is left entirely to that verb.
 */
#include "app/core/HelpAndVersion.h"

#include <array>
#include <ostream>
#include <string_view>

#include "app/core/VerbTable.h"

namespace {

// The toolkit's own options, which QApplication takes from the command line
// after this check: a session manager restarts the program with
// "-session ID", and a user may choose "-platform xcb" or "-style Fusion".
// Qt also accepts them with two dashes and as "-name=value".
constexpr std::array<std::string_view, 16> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "geometry", "name", "title", "icon", "visual", "style", "stylesheet"};
// Qt options that take no value; nothing after them is skipped.
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync",
                                                      "qmljsdebugger"};

template <std::size_t N>
bool Holds(const std::array<std::string_view, N>& names, std::string_view name) {
  for (const std::string_view known : names) {
    if (known == name) return true;
  }
  return false;
}

constexpr std::string_view kUsage =
    "Usage: nolt2 [STARTDELAY=SECONDS]\n"
    "       nolt2 START [STARTDELAY=SECONDS]\n"
    "       nolt2 OFFSITE\n"
    "       nolt2 LIST ARCHIVE [--password-file FILE]\n"
    "       nolt2 TEST ARCHIVE [--password-file FILE]\n"
    "       nolt2 EXTRACT ARCHIVE DESTINATION [NAME-MASK...] [--replace] [--password-file FILE]\n"
    "       nolt2 --help | --version\n"
    "\n"
    "Makes numbered ZIP or 7z backups of chosen local and remote files.\n"
    "Without a verb the program stays in the notification area and makes an\n"
    "archive at each time of day its settings name.\n"
    "\n"
    "  START             make one archive now and end; a running copy makes it\n"
    "                    and this one ends with its outcome; then the second\n"
    "                    copy, when one is set\n"
    "  OFFSITE           make the second copy of every archive that waits\n"
    "  LIST              list the entries of an archive\n"
    "  TEST              test every entry of an archive\n"
    "  EXTRACT           extract the entries (those matching a NAME-MASK) into\n"
    "                    DESTINATION; an existing file is skipped unless\n"
    "                    --replace is given\n"
    "  --password-file FILE  the password of an encrypted archive, on the\n"
    "                    first line of a file only its owner can read\n"
    "  STARTDELAY=SECONDS  wait that long before starting\n"
    "  -h, --help        show this help and end\n"
    "      --version     show the version and end\n"
    "\n"
    "Exit status: 0 done without errors; 2 done with errors (START: the archive\n"
    "was made, its log counts errors); 1 nothing done (START: no archive), with\n"
    "the reason on stderr.\n"
    "\n"
    "The settings are in $NOLT2_HOME, else beside a portable executable, else in\n"
    "$XDG_CONFIG_HOME/nolt2/ (~/.config/nolt2/). See nolt2(1) for the files and\n"
    "the environment.\n";

constexpr std::string_view kVersion =
    "nolt2 " NOLT2_VERSION "\n"
    "Copyright (C) " NOLT2_COPYRIGHT "\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

TStandardOptionFound FindStandardOption(const std::vector<std::string>& arguments) {
  // A leading verb owns every later argument, so "LIST a.zip --help" gives None here and the verb
  // decides.
  if (!arguments.empty() && IsVerb(arguments.front())) return {};
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // Exact forms are tested before the dashes are stripped, so "-version" is not Version: its
    // name "version" is in neither list, and it is Unknown.
    if (argument == "--help" || argument == "-h") return {TStandardOption::Help, argument};
    if (argument == "--version") return {TStandardOption::Version, argument};
    // Words without a dash, such as STARTDELAY=30 or START after another argument, are not options
    // here.
    if (!argument.starts_with('-')) continue;
    std::string_view name(argument);
    // One or two dashes are dropped, so "-style" and "--style" match the same entry; "---style"
    // leaves "-style" and is Unknown.
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    const auto equals = name.find('=');
    const bool valueAttached = equals != std::string_view::npos;
    // "-style=Fusion" is cut to "style" with its value attached; "-style Fusion" has none
    // attached, so the next argument is taken as its value.
    name = name.substr(0, equals);
    if (Holds(kQtOptionsWithValue, name)) {
      // For ["-session", "abc", "--help"] the index steps over "abc" and Help is found next. An
      // option at the very end pushes the index past the last argument, and the loop ends.
      if (!valueAttached) ++index;  // its value may begin with "-" too
      continue;
    }
    if (Holds(kQtFlags, name)) continue;
    // The first unknown option wins even when --help follows: ["-z", "--help"] gives Unknown with
    // "-z".
    return {TStandardOption::Unknown, argument};
  }
  return {};
}

std::optional<int> AnswerStandardOptions(const std::vector<std::string>& arguments, std::ostream& out,
                                         std::ostream& err) {
  const TStandardOptionFound found = FindStandardOption(arguments);
  switch (found.Kind) {
    case TStandardOption::None:
      return std::nullopt;
    case TStandardOption::Help:
      out << kUsage;
      return 0;
    case TStandardOption::Version:
      out << kVersion;
      return 0;
    case TStandardOption::Unknown:
      break;
  }
  // The argument is echoed as given, dashes included, before the usage, and the program ends with
  // 1.
  err << "nolt2: unknown option '" << found.Argument << "'\n" << kUsage;
  return 1;
}
