#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

enum class TItemKind { File, Folder, Link };

// One entry of an archive as restoring sees it, whichever engine wrote it.
struct TArchiveItem {
  std::size_t EngineIndex = 0;  // the engine's own number for it
  // The bytes of the name it comes back under, "/" between folders, no "/" at
  // the end; not necessarily UTF-8, and not yet checked for safety.
  std::string Name;
  TItemKind Kind = TItemKind::File;
  std::uint64_t Size = 0;
  std::optional<std::uint64_t> PackedSize;
  std::optional<std::int64_t> ModifiedUnix;  // seconds since 1970, UTC
  std::uint32_t ModifiedNanoseconds = 0;
  std::optional<std::uint32_t> Mode;  // permission bits (07777) where the archive keeps them
  bool Encrypted = false;

  // UTF-8, as the viewer shows it.
  const std::string& DisplayName() const { return displayName_.empty() ? Name : displayName_; }
  // Kept apart only where it differs from Name: in most archives it is the
  // same bytes, and a large one would hold every name twice.
  void SetDisplayName(std::string name) { displayName_ = name == Name ? std::string() : std::move(name); }

 private:
  std::string displayName_;
};
