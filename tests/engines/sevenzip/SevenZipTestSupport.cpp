/*
 * Runs the 7z command-line tool on an archive and turns its output into data that tests can
 * compare. ListWithTool parses the technical listing into archive properties and items keyed by
 * path, and TestWithTool reports whether a test run passed. TEventLog::Attach points a TSevenZip's
 * callbacks at vectors that keep each event in arrival order.
 */
#include "SevenZipTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/TempDir.h"

namespace sevenziptest {

TToolListing ListWithTool(const std::string& archive) {
  const auto result = testsupport::RunCommand("7z l -slt " + testsupport::ShellQuote(archive));
  EXPECT_EQ(result.exitCode, 0) << result.output;
  TToolListing listing;
  std::istringstream lines(result.output);
  std::string line;
  bool inItems = false;
  bool inArchive = false;
  TListedItem item;
  // Stores the gathered item under its path and then clears it; an item with no Path is dropped,
  // and a later item with the same path replaces the earlier one.
  const auto flush = [&] {
    if (!item.path.empty()) listing.items[item.path] = item;
    item = {};
  };
  while (std::getline(lines, line)) {
    // Ten dashes open the item section; a shorter "--" line before them opens the archive block,
    // so only key = value lines between the two become archive properties.
    if (line.rfind("----------", 0) == 0) {
      inItems = true;
      continue;
    }
    if (line.rfind("--", 0) == 0) inArchive = true;
    const auto separator = line.find(" = ");
    if (separator == std::string::npos) continue;
    const std::string key = line.substr(0, separator);
    const std::string value = line.substr(separator + 3);
    if (!inItems) {
      if (inArchive) listing.archive[key] = value;
      continue;
    }
    if (key == "Path") {
      flush();
      item.path = value;
    } else if (key == "Size") {
      item.size = std::stoull(value);
    } else if (key == "Method") {
      item.method = value;
    } else if (key == "Attributes") {
      item.attributes = value;
      item.isFolder = value.rfind('D', 0) == 0;
    }
  }
  flush();
  return listing;
}

bool TestWithTool(const std::string& archive) {
  const auto result = testsupport::RunCommand("7z t " + testsupport::ShellQuote(archive));
  return result.exitCode == 0 && result.output.find("Everything is Ok") != std::string::npos;
}

void TEventLog::Attach(TSevenZip& engine) {
  engine.OnPreProgress = [this](std::int64_t total) { preProgress.push_back(total); };
  engine.OnAddfile = [this](const std::string& name, std::int64_t) { addedFiles.push_back(name); };
  engine.OnProgress = [this](const std::string&, std::int64_t done, std::int64_t) { progress.push_back(done); };
  engine.OnMessage = [this](int code, const std::string& text, const std::string& fileName) {
    messages.push_back({code, text, fileName});
  };
}

}  // namespace sevenziptest
