#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engines/zip/ZipBlockDeflater.h"
#include "engines/zip/ZipEntryPacker.h"

// Reads and packs the listed files ahead of the writer, on every core: one
// thread reads the files in list order, in blocks, and workers pack the
// blocks, a large file's blocks side by side (see ZipBlockDeflater). The
// writer takes the files and their packed blocks in list order, on its own
// thread, where it raises its events as the single-threaded build does.
//
// Memory is bounded whatever the files' sizes: at most Window() blocks are
// read and not yet taken by the writer, each holding at most kBlockSize bytes
// and the deflated bytes (as many again, at most); each worker keeps one
// compressor (650 KiB at levels 2 to 9) and a decoder that joins the blocks
// (about 110 KiB).
class ZipPackingPipeline {
 public:
  static constexpr std::size_t kBlockSize = ZipBlockDeflater::kBlockSize;

  struct File {
    std::string path;
    int level = 0;  // 0 stores
  };

  // whileWaiting runs about every 50 ms while the writer waits for the reader
  // or the workers.
  ZipPackingPipeline(std::vector<File> files, int workers, std::function<void()> whileWaiting);
  // Stops the threads; what they hold is dropped.
  ~ZipPackingPipeline();
  ZipPackingPipeline(const ZipPackingPipeline&) = delete;
  ZipPackingPipeline& operator=(const ZipPackingPipeline&) = delete;

  std::size_t Window() const { return window_; }
  // Blocks read and not yet taken by the writer.
  std::size_t BlocksHeld();

  // The next file of the list; what was not taken of the one before is dropped.
  const SourceFile& Next();
  // Hands the current file's packed data to write, block by block in order,
  // calling onRead with the bytes read for each block before its data is
  // written; the same result as PackEntryData gives for the file.
  PackedEntry Pack(const PackedOutput& write, const std::function<void(std::size_t)>& onRead);
  // The current file is left out: nothing more of it is read or packed.
  void Drop();

 private:
  struct Entry;
  struct Block {
    Entry* entry = nullptr;
    int level = 0;
    bool last = false;
    ByteBuffer input;
    std::size_t inputSize = 0;
    ByteBuffer output;
    std::uint32_t crc32 = 0;
    bool packed = false;
    std::exception_ptr error;
  };
  struct Entry {
    SourceFile found;
    SourceRead read;      // once ended
    bool ended = false;   // the reader is done with the file
    bool dropped = false; // the writer left it out
  };
  using Lock = std::unique_lock<std::mutex>;

  void StopThreads();
  void ReadFiles();
  void ReadFile(const File& file);
  void ReadBlocks(Entry& entry, platform::InputFile& source);
  void PackBlocks();
  // Waits on ready_ until done() holds, calling whileWaiting_ meanwhile;
  // rethrows a failure of the reader.
  void WaitForWriter(Lock& lock, const std::function<bool()>& done);
  // Takes the current entry's next block once it is packed; empty once the
  // entry has no more blocks.
  std::unique_ptr<Block> TakeBlock();
  void FinishCurrent();

  const std::vector<File> files_;
  const std::size_t window_;
  const std::function<void()> whileWaiting_;

  std::mutex mutex_;
  std::condition_variable ready_;    // the writer waits: a file prepared, a block packed, a file ended
  std::condition_variable work_;     // the workers wait for blocks to pack
  std::condition_variable room_;     // the reader waits for room in the window
  std::deque<Entry> entries_;        // prepared and not yet finished by the writer
  std::deque<std::unique_ptr<Block>> blocks_;  // read and not yet taken, in list order
  std::deque<Block*> unpacked_;      // the workers' queue
  std::size_t blocksHeld_ = 0;       // read and not yet taken by the writer
  Entry* current_ = nullptr;
  bool stopping_ = false;
  std::exception_ptr readerError_;
  std::chrono::steady_clock::time_point lastWait_;

  std::vector<std::thread> workers_;
  std::thread reader_;
};
