/*
 * Table-driven tests of the standard options. FindStandardOption must report the first help,
 * version or unknown option among the arguments. AnswerStandardOptions must write its answer to
 * the right stream and return the right exit code. Each case's arguments are shown bracketed in
 * the failure message, so an empty list or an empty argument stays visible.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/core/HelpAndVersion.h"

namespace {

struct TCase {
  std::vector<std::string> Arguments;
  // None means no standard option was found, and Argument is then expected empty.
  TStandardOption Kind;
  std::string Argument;
};

}  // namespace

TEST(HelpAndVersion, FindsTheFirstOptionThatIsNoVerbsAndNotQts) {
  using enum TStandardOption;
  // A verb in first place claims the whole line. Qt options such as -session and -display take the
  // next argument as their value, even one that starts with a dash. An unknown option ends the
  // search before a later --help.
  const std::vector<TCase> cases = {
      {{}, None, ""},
      {{"STARTDELAY=5"}, None, ""},
      {{"--help"}, Help, "--help"},
      {{"-h"}, Help, "-h"},
      {{"--version"}, Version, "--version"},
      {{"STARTDELAY=5", "--version"}, Version, "--version"},
      {{"--bogus", "--help"}, Unknown, "--bogus"},
      {{"-x"}, Unknown, "-x"},
      {{"-"}, Unknown, "-"},
      {{"--"}, Unknown, "--"},
      {{"-help"}, Unknown, "-help"},
      // A verb's option outside its verb.
      {{"--replace"}, Unknown, "--replace"},
      {{"STARTDELAY=5", "START", "--replace"}, Unknown, "--replace"},
      // A command line that begins with a verb is the verb's, in any letter case.
      {{"START", "--bogus"}, None, ""},
      {{"start", "--help"}, None, ""},
      {{"LIST", "--version"}, None, ""},
      {{"Test", "-x"}, None, ""},
      {{"EXTRACT", "a.zip", "out", "*.txt", "--replace"}, None, ""},
      // Qt's own options go on to Qt, with their values, whatever those look like.
      {{"-session", "10d3a9c4e5f6"}, None, ""},
      {{"-session", "-odd-id", "--help"}, Help, "--help"},
      {{"-platform=offscreen"}, None, ""},
      {{"--style", "Fusion"}, None, ""},
      {{"-reverse", "-display", ":1", "--version"}, Version, "--version"},
      {{"-qmljsdebugger=port:3768"}, None, ""},
      {{"-reverse=x", "-reversed"}, Unknown, "-reversed"},
  };
  for (const TCase& c : cases) {
    std::string shown;
    // For {"STARTDELAY=5", "--version"} this gives "[STARTDELAY=5][--version]".
    for (const std::string& argument : c.Arguments) shown += "[" + argument + "]";
    const TStandardOptionFound found = FindStandardOption(c.Arguments);
    EXPECT_EQ(found.Kind, c.Kind) << shown;
    EXPECT_EQ(found.Argument, c.Argument) << shown;
  }
}

TEST(HelpAndVersion, AnswersOnTheRightStreamWithTheRightExitCode) {
  struct TAnswer {
    std::vector<std::string> Arguments;
    // nullopt is expected where no standard option is answered, as for START or no arguments,
    // together with no output at all.
    std::optional<int> ExitCode;
    std::string Out;  // the start of what goes to stdout
    std::string Err;  // the start of what goes to stderr
  };
  const std::vector<TAnswer> answers = {
      {{"--help"}, 0, "Usage: nolt2 ", ""},
      {{"--version"}, 0, "nolt2 " NOLT2_VERSION "\nCopyright (C) ", ""},
      {{"--bogus"}, 1, "", "nolt2: unknown option '--bogus'\nUsage: nolt2 "},
      {{"START"}, std::nullopt, "", ""},
      {{}, std::nullopt, "", ""},
  };
  for (const TAnswer& answer : answers) {
    std::ostringstream out;
    std::ostringstream err;
    const std::string shown = answer.Arguments.empty() ? "(none)" : answer.Arguments.front();
    EXPECT_EQ(AnswerStandardOptions(answer.Arguments, out, err), answer.ExitCode) << shown;
    // Only the start is compared. substr clips to the output's length, so an output shorter than
    // the expected start fails too.
    EXPECT_EQ(out.str().substr(0, answer.Out.size()), answer.Out) << shown;
    EXPECT_EQ(err.str().substr(0, answer.Err.size()), answer.Err) << shown;
    // These checks demand silence on a stream whose expected start is empty, which a prefix
    // compare of length zero cannot catch.
    EXPECT_EQ(out.str().empty(), answer.Out.empty()) << shown;
    EXPECT_EQ(err.str().empty(), answer.Err.empty()) << shown;
  }
  // The usage names every verb and option the manual page describes.
  std::ostringstream usage;
  // Takes stderr, which --help leaves empty, as the table above requires.
  std::ostringstream none;
  AnswerStandardOptions({"--help"}, usage, none);
  for (const char* named : {"START", "LIST", "TEST", "EXTRACT", "--replace", "STARTDELAY=", "--help", "--version"}) {
    EXPECT_NE(usage.str().find(named), std::string::npos) << named;
  }
}
