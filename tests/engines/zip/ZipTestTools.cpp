/*
 * Helpers for the zip tests: they build text of an exact length, run the Python reader script and
 * command-line tools on an archive, run TZipWriter::BuildArchive in a forked child under a file
 * size limit, and record every writer event.
 */
#include "ZipTestTools.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "engines/zip/ZipErrors.h"

namespace ziptest {

std::string TextBytes(std::size_t size) {
  static const std::string line = "The quick brown fox jumps over the lazy dog 0123456789\n";
  std::string text;
  while (text.size() < size) text += line;
  // A 55-byte line is repeated until the size is reached and then trimmed; 1000 bytes takes 19
  // lines (1045 bytes), cut to 1000.
  text.resize(size);
  return text;
}

testsupport::CommandResult ReadWithPython(const std::string& archive, const std::string& root) {
  return testsupport::RunCommand("python3 " + testsupport::ShellQuote(ZIP_TEST_SOURCE_DIR "/read_with_zipfile.py") + " " +
                                 testsupport::ShellQuote(archive) + " " + testsupport::ShellQuote(root));
}

testsupport::CommandResult Run(const std::string& tool, const std::string& archive) {
  return testsupport::RunCommand(tool + " " + testsupport::ShellQuote(archive));
}

// Returns 0 when the child stops on ENotEnoughRoom, 2 on any other exception, 1 when the build
// succeeds, and -1 if the child did not exit normally.
int BuildUnderFileSizeLimit(TZipWriter& writer, unsigned long limit) {
  const pid_t child = fork();
  if (child == 0) {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // child.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    try {
      writer.BuildArchive();
    } catch (const ENotEnoughRoom&) {
      // _exit skips atexit handlers and stdio flushing inherited from the test process.
      _exit(0);
    } catch (...) {
      _exit(2);
    }
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each callback appends to its own list and to sequence, which keeps the order of events.
void WriterEvents::Attach(TZipWriter& writer) {
  writer.OnNoSuchFile = [this](const std::string& name) {
    noSuchFile.push_back(name);
    sequence.push_back("missing " + name);
  };
  writer.OnSkippingFile = [this](TSkipReason reason, const std::string& name, int fileIndex, bool& retry) {
    EXPECT_EQ(fileIndex, -1);
    EXPECT_FALSE(retry);
    skipped.emplace_back(reason, name);
    sequence.push_back("skip " + std::to_string(reason) + " " + name);
    // Retries are granted only for open errors, while retriesToGrant lasts.
    if (reason == srFileOpenError && retriesToGrant > 0) {
      --retriesToGrant;
      retry = true;
    }
  };
  writer.OnStartZip = [this](const std::string& name, TZipHeaderInfo&, bool& skip) {
    EXPECT_FALSE(skip);
    started.push_back(name);
    sequence.push_back("start " + name);
    // Counting from 1, the file at position skipFromStart and every later one are skipped; 0 skips
    // none.
    skip = skipFromStart > 0 && static_cast<int>(started.size()) >= skipFromStart;
  };
  writer.OnEndZip = [this](const std::string& name, std::uint64_t, std::uint64_t, std::uint64_t) {
    ended.push_back(name);
    sequence.push_back("end " + name);
  };
  writer.OnTotalPercentDone = [this](int percent) {
    percents.push_back(percent);
    // Consecutive progress reports collapse into one "progress" entry in sequence.
    if (sequence.empty() || sequence.back() != "progress") sequence.push_back("progress");
  };
  writer.OnMessage = [this](const std::string& name, const std::string& text) {
    messages.push_back(name + ": " + text);
    sequence.push_back("message " + name);
  };
  writer.OnZipComplete = [this](int count) { completedWith = count; };
}

}  // namespace ziptest
