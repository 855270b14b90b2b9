/*
 * Turns archive names into relative paths that cannot leave the chosen folder, checks link targets
 * the same way, and splits or numbers such paths; all of them split names on '/' through Segments.
 */
#include "restore/ItemPaths.h"

#include <vector>

namespace {

// Empty segments are kept, and a trailing '/' adds none: "a//b/" gives "a", "", "b".
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> segments;
  while (!path.empty()) {
    const auto slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

}  // namespace

TSafePath SafeRelativePath(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return {{}, "the name holds a NUL byte"};
  if (!name.empty() && name.front() == '/') return {{}, "the name is absolute and would be written outside the folder"};
  std::string path;
  for (const std::string_view segment : Segments(name)) {
    // "./a//b/" comes out as "a/b"; a name made only of "." and empty segments ends up empty and
    // is marked as naming nothing.
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return {{}, "the name climbs out of the folder with \"..\""};
    if (!path.empty()) path += '/';
    path += segment;
  }
  if (path.empty()) return {{}, "the name is empty", true};
  return {path, {}};
}

bool LinkStaysInside(std::string_view linkPath, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  // The link's own folder is depth folders below the chosen one. A ".." after
  // a name is refused: that name may itself be a link leading elsewhere.
  long depth = static_cast<long>(Segments(linkPath).size()) - 1;
  bool descended = false;
  for (const std::string_view segment : Segments(target)) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // For a link at "x/y/l" depth starts at 2: "../../f" stays inside, "../../../f" climbs out,
      // and "a/../b" is refused because a name came first.
      if (descended || --depth < 0) return false;
    } else {
      descended = true;
    }
  }
  return true;
}

std::string ParentOf(const std::string& relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string LastSegmentOf(const std::string& relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

std::string NumberedName(const std::string& name, int number) {
  // A leading dot starts a hidden name, not an extension.
  const auto dot = name.rfind('.');
  // "a.tar.gz" and 3 give "a.tar (3).gz"; ".bashrc" and 2 give ".bashrc (2)", with the number at
  // the end.
  const auto cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, cut) + " (" + std::to_string(number) + ")" + name.substr(cut);
}
