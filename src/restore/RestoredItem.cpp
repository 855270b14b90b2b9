/*
 * Writes one restored file or link under a random hidden name in its destination folder, and gives
 * it its mode, time and final name only at the end. Start opens the temporary file, Write streams
 * data into it or gathers a link's target, and Finish sets mode and time, closes it and renames it
 * as the placement says. After any failure the first error is kept, the temporary is removed and
 * later calls return false. The destructor discards whatever was never placed.
 */
#include "restore/RestoredItem.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>

#include "platform/RenameWithoutReplacing.h"
#include "restore/ItemPaths.h"

namespace {

// Keeps the permission and sticky bits but drops set-user-id and set-group-id: an archived 04755
// becomes 0755.
constexpr mode_t kWithoutSetIdBits = 07777 & ~(S_ISUID | S_ISGID);
constexpr mode_t kDefaultFileMode = 0666;
constexpr int kTemporaryAttempts = 100;
constexpr int kHighestNumberedName = 9999;

// The user's umask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t UserUmask() {
  // Read once per process from the Umask line, in octal: "Umask:\t0027" gives 027, so a file
  // without a stored mode gets 0666 & ~027 = 0640. With no such line, 022 is assumed.
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return static_cast<mode_t>(022);
  }();
  return mask;
}

// A hidden name nobody else uses, so it never collides with a restored one.
std::string TemporaryName() {
  // Seeded once per thread. A name that is taken already is caught by O_EXCL or EEXIST and
  // retried.
  thread_local std::mt19937 random{std::random_device{}()};
  char name[32];
  std::snprintf(name, sizeof name, ".nolt2-%08x.tmp", static_cast<unsigned>(random()));
  return name;
}

timespec TimeOf(const TArchiveItem& item) {
  return {static_cast<time_t>(*item.ModifiedUnix), static_cast<long>(item.ModifiedNanoseconds)};
}

}  // namespace

TRestoredItem::TRestoredItem(TDestinationFolder::TFolder folder, std::string relative, TItemKind kind,
                             TSpaceBudget::TReservation space)
    : folder_(std::move(folder)), relative_(std::move(relative)), name_(LastSegmentOf(relative_)), kind_(kind),
      space_(std::move(space)) {}

TRestoredItem::~TRestoredItem() { Discard(); }

bool TRestoredItem::Fail(const std::string& what, int error) {
  // Only the first failure's text is kept, since later ones follow from it.
  if (error_.empty()) error_ = error != 0 ? what + ": " + SystemErrorText(error) : what;
  Discard();
  return false;
}

bool TRestoredItem::Start() {
  if (kind_ == TItemKind::Link) return true;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::string name = TemporaryName();
    // With O_EXCL only a name nobody holds succeeds, and 0600 keeps the file private until Finish
    // gives it its mode.
    const int fd = ::openat(folder_->Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      file_ = TFileDescriptor(fd);
      temporary_ = std::move(name);
      return true;
    }
    if (errno != EEXIST) return Fail("it cannot be written", errno);
  }
  return Fail("it cannot be written", EEXIST);
}

bool TRestoredItem::Write(const char* data, std::size_t size) {
  if (!error_.empty()) return false;
  if (kind_ == TItemKind::Link) {
    if (linkTarget_.size() + size >= PATH_MAX) return Fail("the link's target is too long", 0);
    linkTarget_.append(data, size);
    return true;
  }
  // write may take fewer bytes than offered or be interrupted, so the loop goes on until all are
  // written. Only bytes actually written leave the reservation.
  while (size > 0) {
    const ssize_t written = ::write(file_.Get(), data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail("it cannot be written", errno);
    }
    space_.Consume(static_cast<std::uint64_t>(written));
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool TRestoredItem::Finish(const TArchiveItem& item, TPlacement placement) {
  if (!error_.empty()) return false;
  if (kind_ == TItemKind::Link) return MakeLink(item) && Place(placement);
  const mode_t mode = item.Mode ? (*item.Mode & kWithoutSetIdBits) : (kDefaultFileMode & ~UserUmask());
  // Mode and time are set through the open descriptor before the rename, so the file appears under
  // its name already complete.
  if (::fchmod(file_.Get(), mode) != 0) return Fail("its mode cannot be set", errno);
  if (item.ModifiedUnix) {
    const timespec times[2] = {TimeOf(item), TimeOf(item)};
    if (::futimens(file_.Get(), times) != 0) return Fail("its time cannot be set", errno);
  }
  // A file system may report a failed write only now.
  if (!file_.Close()) return Fail("it cannot be written", errno);
  return Place(placement);
}

bool TRestoredItem::MakeLink(const TArchiveItem& item) {
  if (!LinkStaysInside(relative_, linkTarget_)) {
    return Fail("it is a link to " + linkTarget_ + ", outside the folder", 0);
  }
  // Uses the same retry scheme as Start, but symlinkat makes the link itself under the temporary
  // name. The loop ends once a name is taken.
  for (int attempt = 0; attempt < kTemporaryAttempts && temporary_.empty(); ++attempt) {
    std::string name = TemporaryName();
    if (::symlinkat(linkTarget_.c_str(), folder_->Get(), name.c_str()) == 0) {
      temporary_ = std::move(name);
    } else if (errno != EEXIST) {
      return Fail("the link cannot be made", errno);
    }
  }
  if (temporary_.empty()) return Fail("the link cannot be made", EEXIST);
  if (item.ModifiedUnix) {
    const timespec times[2] = {TimeOf(item), TimeOf(item)};
    ::utimensat(folder_->Get(), temporary_.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  return true;
}

bool TRestoredItem::Place(TPlacement placement) {
  const int folder = folder_->Get();
  // Replace renames over whatever holds the name. New and KeepBoth first take the name only while
  // it is free, and an EEXIST then decides: New fails, and KeepBoth tries NumberedName with 2, 3
  // and so on up to 9999.
  if (placement == TPlacement::Replace) {
    if (::renameat(folder, temporary_.c_str(), folder, name_.c_str()) != 0) return Fail("it cannot take its name", errno);
    placedName_ = name_;
  } else if (platform::RenameWithoutReplacingAt(folder, temporary_, name_)) {
    placedName_ = name_;
  } else if (errno != EEXIST) {
    return Fail("it cannot take its name", errno);
  } else if (placement == TPlacement::New) {
    return Fail("a file of its name appeared meanwhile and was kept", 0);
  } else {
    for (int number = 2; placedName_.empty(); ++number) {
      const std::string numbered = NumberedName(name_, number);
      if (platform::RenameWithoutReplacingAt(folder, temporary_, numbered)) {
        placedName_ = numbered;
      } else if (errno != EEXIST || number == kHighestNumberedName) {
        return Fail("it cannot take a name of its own", errno);
      }
    }
  }
  // Cleared so that Discard, including the one in the destructor, leaves the placed file alone.
  temporary_.clear();
  return true;
}

void TRestoredItem::Discard() {
  file_.Close();
  if (temporary_.empty()) return;
  ::unlinkat(folder_->Get(), temporary_.c_str(), 0);
  temporary_.clear();
}
