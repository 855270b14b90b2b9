#pragma once

#include <optional>
#include <string>

namespace offsite {

// Where the second copies go, as the setting names it: an absolute folder,
// or an rclone remote of the user's configuration with a path in it.
struct TDestination {
  bool IsFolder = false;
  // What rclone is given: the folder, or "remote:path", without a trailing "/".
  std::string Root;

  // The rclone path of a file directly in the destination.
  std::string FileAt(const std::string& name) const;
  bool operator==(const TDestination&) const = default;
};

// Empty for a setting that is neither: a relative folder, a remote name
// rclone would not take, a control character or "]", or something rclone
// would read as an option. An empty setting is no destination either (off).
std::optional<TDestination> ParseDestination(const std::string& setting);

}  // namespace offsite
