#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engines/sevenzip/ComObject.h"

// The 7-Zip library, loaded at run time so that the rest of the program works
// without it, and the 7z handlers made from it.
class TSevenZipLibrary {
 public:
  // Uses the first candidate that loads and makes both handlers; throws
  // ESevenZipException when none does.
  explicit TSevenZipLibrary(const std::vector<std::string>& candidates);

  // $NOLT2_7Z_LIBRARY, a 7z.so beside the executable, then the system's copies.
  static std::vector<std::string> DefaultCandidates();

  lib7z::IInArchive& Reader() const { return *reader_.Get(); }
  lib7z::IOutArchive& Writer() const { return *writer_.Get(); }

 private:
  struct TUnload {
    void operator()(void* handle) const;
  };
  bool TryLoad(const std::string& path);

  // Declared first so that it is unloaded after the handlers are released.
  std::unique_ptr<void, TUnload> handle_;
  TComPtr<lib7z::IInArchive> reader_;
  TComPtr<lib7z::IOutArchive> writer_;
};
