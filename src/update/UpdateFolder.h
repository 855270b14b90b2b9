#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The private folder that downloaded setup programs wait in, and the files in it.
namespace update {

// $XDG_CACHE_HOME (else ~/.cache) + "/Corvalen/Nolt2/updates/".
std::string DefaultUpdateFolder();

// The folder without its trailing "/", so that a link in its place is seen as
// one rather than followed.
std::string WithoutTrailingSlash(const std::string& folder);

// Creates the folder with its parents and makes sure it is a real folder of
// this user that nobody else can enter (0700), below folders nobody else can
// change, so no one else can place or swap a file in it. The reason when it
// cannot be.
std::optional<std::string> PreparePrivateFolder(const std::string& folder);

// Why another user could rename or replace the folder: it, or a folder above
// it or above where its links lead, is neither this user's nor root's, or
// others may write in it (a sticky folder guards this user's names). Empty
// when there is none.
std::optional<std::string> ForeignWritableParent(const std::string& folder);

// A name from the information file that is a plain file name: valid UTF-8,
// not empty, no "/", not "." or "..", no control characters, short enough for
// ".part".
bool IsPlainFileName(std::string_view name);

// The size of a regular file at the path that is not a link; empty otherwise.
std::optional<std::int64_t> PlainFileSize(const std::string& path);

// A file opened for reading, never through a link at its name.
class TOpenedFile {
 public:
  static std::optional<TOpenedFile> Open(const std::string& path);
  TOpenedFile(TOpenedFile&& other) noexcept;
  TOpenedFile& operator=(TOpenedFile&&) = delete;
  ~TOpenedFile();

  int Descriptor() const { return fd_; }
  std::int64_t Size() const { return size_; }
  // Hands the whole content to use, mapped rather than read, so a large
  // setup program costs no memory; false when it cannot be mapped.
  bool UseContent(const std::function<bool(std::string_view content)>& use) const;

 private:
  TOpenedFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::int64_t size_;
};

// A download on its way: "name.part" beside the final name, which it replaces
// only when it is complete and verified.
class TPartFile {
 public:
  explicit TPartFile(std::string finalPath);
  ~TPartFile();
  TPartFile(const TPartFile&) = delete;
  TPartFile& operator=(const TPartFile&) = delete;

  // Starts an empty part file; the reason when it cannot.
  std::optional<std::string> Create();
  bool Write(std::string_view bytes);
  // Everything written is on the disk and the file is closed.
  bool Finish();
  const std::string& PartPath() const { return partPath_; }
  // Renames the finished part over the final name.
  bool Publish();
  // Removes the part file (also done when the object goes unpublished).
  void Discard();

 private:
  std::string finalPath_;
  std::string partPath_;
  int fd_ = -1;
  bool published_ = false;
};

}  // namespace update
