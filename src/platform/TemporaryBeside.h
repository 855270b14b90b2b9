#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A whole archive is written under a temporary name beside its final one, the
// final name followed by a dot, eight hexadecimal digits and ".tmp", and
// takes its final name only once it is complete: a file under the final name
// is never a partial one.
struct TTemporaryFile {
  int Descriptor = -1;  // open for reading and writing, owner only
  std::string Path;
};
// A new file under a free temporary name for finalPath; empty, with errno
// set, when none can be made.
std::optional<TTemporaryFile> CreateTemporaryBeside(const std::string& finalPath);

// The name a temporary file stands for ("Data01.zip" for
// "Data01.zip.0123abcd.tmp"); empty for any other name.
std::optional<std::string_view> FinalNameOfTemporary(std::string_view fileName);

// Where a complete file ended up.
struct TFinalName {
  std::string Path;
  int Error = 0;  // errno of the failed move to the final name; 0 once it has it
};
// Gives the complete temporary file its final name without replacing a file
// of that name. When that fails, the file is moved to a name beside the final
// one that no cleanup of temporary files takes ("Data01-0123abcd.zip"), or
// stays where it is if even that fails.
TFinalName GiveFinalName(const std::string& temporaryPath, const std::string& finalPath);

}  // namespace platform
