#pragma once

#include <optional>
#include <string>
#include <system_error>

#include "runs/StagingFolders.h"

// The folders "tmp" (this connection's copies) and "tmp2" (the previous
// connection's) in the archive folder. They are the program's own: each one
// it makes carries a mark inside, and only marked folders are ever deleted
// or renamed, so an archive folder that is a home folder or "/" never loses
// a "tmp" of someone else's, not even one made where the program's was.
class TFetchFolders {
 public:
  explicit TFetchFolders(std::string archiveFolder);  // ends with "/"

  std::string Tmp() const { return archiveFolder_ + kStagingFolder + "/"; }
  std::string Tmp2() const { return archiveFolder_ + kPreviousStagingFolder + "/"; }

  // Makes an empty "tmp" for this connection; the previous copies move to
  // "tmp2" when they are to be kept, else both go. Empty on success, else why
  // not: then nothing was deleted that was not the program's own.
  std::optional<std::string> Prepare(bool keepPrevious);

 private:
  std::string Path(const char* name) const { return archiveFolder_ + name; }
  // True when nothing is at the path or it is a folder the program made.
  bool IsFreeOrOwn(const char* name) const;
  std::error_code Remove(const char* name);
  std::error_code MakeTmp();

  std::string archiveFolder_;
};
