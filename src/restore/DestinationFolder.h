#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "restore/FileDescriptor.h"

// The folder restored items go to. Everything below it is reached one folder
// at a time from the folder itself, never through a link, so no name in the
// archive and no link put into the folder meanwhile can lead a write outside.
class TDestinationFolder {
 public:
  // Opens the folder, making it and its parents when missing; raises
  // ERestoreError when it cannot.
  explicit TDestinationFolder(const std::string& path);

  const std::string& Path() const { return path_; }

  // What is at a safe relative path now.
  enum class TState { Missing, File, Folder, Other, Blocked };
  struct TProbe {
    TState State = TState::Missing;
    std::string Reason;  // for Blocked: what stands in the way
  };
  TProbe Probe(const std::string& relative) const;

  using TFolder = std::shared_ptr<const TFileDescriptor>;
  // The folder at a safe relative path ("" for the destination itself),
  // making the missing ones when asked; empty, with the reason, when a
  // segment is a link, a file, or cannot be made or opened. Safe from any
  // thread; the folders opened last are kept open for the next items.
  TFolder OpenFolder(const std::string& relative, bool make, std::string& error);

 private:
  std::string path_;
  TFolder root_;
  std::mutex mutex_;
  std::list<std::pair<std::string, TFolder>> recent_;  // the most recent first
};

// What a failed system call means for the user, from its errno.
std::string SystemErrorText(int error);
