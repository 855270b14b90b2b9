#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The plain-text log of one run: UTF-8, lines ended by CR LF, created anew.
// A line may be written in pieces, so that a file's name stands in the log
// before the engine starts on it. Control characters of the text are written
// as "?": a line ends only where EndLine ends it.
class TRunLog {
 public:
  TRunLog() = default;
  ~TRunLog();
  TRunLog(const TRunLog&) = delete;
  TRunLog& operator=(const TRunLog&) = delete;

  // False, with the system's reason in Error(), when the file cannot be made.
  bool Create(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Error() const { return error_; }

  void Write(std::string_view text);
  void EndLine();
  void WriteLine(std::string_view text);
  // Ends a line left open, so the next text starts on its own line.
  void EndOpenLine();
  void Flush();
  void Close();

 private:
  std::FILE* file_ = nullptr;
  bool lineOpen_ = false;
  std::string error_;
};
