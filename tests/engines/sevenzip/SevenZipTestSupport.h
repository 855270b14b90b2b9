#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engines/sevenzip/SevenZip.h"

namespace sevenziptest {

// One item as the 7z command-line tool lists it.
struct TListedItem {
  std::string path;
  std::uint64_t size = 0;
  std::string method;
  std::string attributes;
  bool isFolder = false;
};

struct TToolListing {
  std::map<std::string, std::string> archive;  // archive properties ("Solid", "Type", ...)
  std::map<std::string, TListedItem> items;     // by path
};

// `7z l -slt` of an archive; fails the test when the tool refuses it.
TToolListing ListWithTool(const std::string& archive);
// `7z t`: true when every item checks out.
bool TestWithTool(const std::string& archive);

// Records every event of a TSevenZip.
struct TEventLog {
  std::vector<std::int64_t> preProgress;
  std::vector<std::string> addedFiles;
  std::vector<std::int64_t> progress;  // FilePosArc of each report
  struct TMessage {
    int code;
    std::string text;
    std::string fileName;
  };
  std::vector<TMessage> messages;

  void Attach(TSevenZip& engine);
};

}  // namespace sevenziptest
