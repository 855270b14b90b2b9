#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// The plain-text log of one run: UTF-8, lines ended by CR LF, under a name
// no file had. A line may be written in pieces, so that a file's name stands
// in the log before the engine starts on it. Text is handed to the system in
// blocks, and at least every second while the run goes on, so that a kill
// costs the log no more than its last second and many small files cost no
// write each. Control characters of the text are written as "?": a
// line ends only where EndLine ends it.
//
// The log must tell how a run on a full disk ended. Text the disk refused is
// kept and written again at the next flush (after the run has removed its
// partial archive), up to a bound; room for the closing lines is reserved
// ahead of the text where the file system can, so a whole archive that filled
// the disk still gets a complete log. Every failure is remembered: Close says
// whether the log reached the disk whole.
class TRunLog {
 public:
  TRunLog() = default;
  ~TRunLog();
  TRunLog(const TRunLog&) = delete;
  TRunLog& operator=(const TRunLog&) = delete;

  // False, with the system's reason in Error(), when the file cannot be made
  // or something is already under its name.
  bool Create(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // A line was begun and not yet ended.
  bool LineOpen() const { return lineOpen_; }
  // The reason of the last failure to make or write the log.
  const std::string& Error() const { return error_; }

  void Write(std::string_view text);
  void EndLine();
  void WriteLine(std::string_view text);
  // Ends a line left open, so the next text starts on its own line.
  void EndOpenLine();
  // Hands what was written to the system; false while some of it could not be.
  bool Flush();
  // Flushes when a second has passed since the last flush (Write and EndLine
  // call it).
  void FlushIfDue();
  // Flushes and closes; false when any of the log failed to reach the file.
  bool Close();

 private:
  void Fail(int error);
  void ReserveAhead();

  int fd_ = -1;
  std::string pending_;  // written by the run, not yet taken by the file
  std::uint64_t size_ = 0;
  std::uint64_t reservedTo_ = 0;
  std::chrono::steady_clock::time_point flushedAt_;
  bool lineOpen_ = false;
  bool lost_ = false;  // text was dropped: the bound of pending_ was reached
  std::string error_;
};
