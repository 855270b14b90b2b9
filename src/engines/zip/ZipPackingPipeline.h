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
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engines/zip/ZipAesCipher.h"
#include "engines/zip/ZipAesKeySupply.h"
#include "engines/zip/ZipBlockDeflater.h"
#include "engines/zip/ZipEntryPacker.h"

// Reads and packs the listed files ahead of the writer, on every core: one
// thread reads the files in list order, in blocks, and workers pack the
// blocks, a large file's blocks side by side (see ZipBlockDeflater). The
// writer takes the files and their packed blocks in list order, on its own
// thread, where it raises its events as the single-threaded build does.
//
// Small files are handed to the workers, and to the writer, in batches: a
// hand-off between threads for every file cost more than packing it.
//
// With a password the workers also encrypt (and derive each entry's keys,
// which costs more than packing a small file): an entry's blocks are
// encrypted in order, each by the worker that finds it next in turn once
// packed.
//
// Memory is bounded whatever the files' sizes: at most Window() bytes are
// read and not yet taken by the writer (with the deflated bytes, as many
// again at most), and at most FilesAhead() files are open or waiting for the
// writer; each worker keeps one compressor (650 KiB at levels 2 to 9) and a
// decoder that joins the blocks (about 110 KiB).
//
// Fed, the pipeline takes its files one by one while they are still being
// gathered (a fetch), and packs them ahead within larger bounds, so that the
// writer finds them packed once the gathering ends.
class ZipPackingPipeline {
 public:
  static constexpr std::size_t kBlockSize = ZipBlockDeflater::kBlockSize;

  // Files going to the workers together; a batch closes at this many files
  // or at kBlockSize bytes.
  static constexpr std::size_t kBatchFiles = 128;

  struct File {
    std::string_view path;  // the caller's, kept until the pipeline ends
    int level = 0;          // 0 stores
  };

  // whileWaiting runs about every 50 ms while the writer waits for the reader
  // or the workers. Not null, keys (the caller's, kept until the pipeline
  // ends) encrypt every entry.
  ZipPackingPipeline(std::vector<File> files, int workers, ZipAesKeySupply* keys,
                     std::function<void()> whileWaiting);

  // Bounds of a fed pipeline: bytes read and not taken, files open or
  // waiting, and paths fed and not yet opened.
  struct FeedLimits {
    std::size_t windowBytes = 0;
    std::size_t filesAhead = 0;
    std::size_t pathsWaiting = 0;
  };
  // A fed pipeline: its files come through Feed, until EndFeed.
  ZipPackingPipeline(FeedLimits limits, int workers, ZipAesKeySupply* keys, std::function<void()> whileWaiting);
  // Stops the threads; what they hold is dropped.
  ~ZipPackingPipeline();
  ZipPackingPipeline(const ZipPackingPipeline&) = delete;
  ZipPackingPipeline& operator=(const ZipPackingPipeline&) = delete;

  std::size_t Window() const { return windowBytes_; }
  std::size_t FilesAhead() const { return filesAhead_; }
  // Bytes read (as blocks are sized before they are read) and not yet taken
  // by the writer.
  std::size_t BytesHeld();
  // Files opened and not yet finished by the writer.
  std::size_t FilesHeld();

  // The next file of the list; what was not taken of the one before is dropped.
  const SourceFile& Next();

  // Adds a file to a fed pipeline, from any thread. False once the pipeline
  // takes no more: its bound of paths waiting was reached (what follows is
  // refused too, so that the files stay in order) or the feed ended.
  bool Feed(std::string path, int level);
  void EndFeed();
  // Of a fed pipeline, once its feed ended: the file at path packed at the
  // level, the next one taken; the files fed before it are dropped. Null
  // when the pipeline holds no more files, so that the rest is packed
  // otherwise.
  const SourceFile* NextOf(std::string_view path, int level);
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
    std::size_t reserved = 0;  // of the window
    ByteBuffer input;
    std::size_t inputSize = 0;
    ByteBuffer output;
    std::uint32_t crc32 = 0;
    bool compressed = false;  // by a worker; encrypted next where there is a password
    bool packed = false;      // ready for the writer
    std::exception_ptr error;
  };
  struct Entry {
    std::string path;  // of a fed file, to be matched by NextOf
    int level = 0;
    SourceFile found;
    SourceRead read;      // once ended
    bool ended = false;   // the reader is done with the file
    bool dropped = false; // the writer left it out
    // Blocks handed over and not yet encrypted, in order; while sealing, one
    // worker encrypts them, and the entry cannot end before it is done.
    std::deque<Block*> unsealed;
    bool sealing = false;
    std::unique_ptr<ZipAesCipher> cipher;
  };
  // What the reader has read and not yet handed over: blocks, and the files
  // it is done with.
  struct Batch {
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<std::pair<Entry*, SourceRead>> ended;
    std::size_t bytes = 0;
  };
  using Lock = std::unique_lock<std::mutex>;

  void StopThreads();
  void StartThreads(int workers);
  void ReadFiles();
  // The next fed file; none once the feed ended and every file was taken.
  std::optional<std::pair<std::string, int>> NextFed();
  // A listed file, or a fed one (which the entry keeps).
  void ReadFile(std::string_view listedPath, int level, std::string fedPath);
  void ReadBlocks(Entry& entry, platform::InputFile& source);
  // Room for the reader to take files more and bytes more of the window.
  bool HasRoom(std::size_t files, std::size_t bytes) const;
  // Waits until there is room, handing the batch over first when it must
  // wait; false when the pipeline stops (or, with an entry, it is dropped).
  bool WaitForRoom(Lock& lock, std::size_t files, std::size_t bytes, const Entry* entry = nullptr);
  // Hands the batch to the workers and the writer; the lock is held.
  void HandOver();
  // Lets the reader go on once there is room for a whole batch, so that it
  // is not woken for every file the writer takes; the lock is held.
  void WakeReaderIfRoom();
  void PackBlocks();
  // Marks the worker's packed batch, and encrypts what that makes ready.
  void FinishBatch(const std::vector<Block*>& batch);
  // Encrypts the entry's blocks that are packed and next in turn; the entry
  // was claimed (sealing) under the lock.
  void SealInTurn(Entry& entry);
  // Waits on ready_ until done() holds, calling whileWaiting_ meanwhile;
  // rethrows a failure of the reader.
  void WaitForWriter(Lock& lock, const std::function<bool()>& done);
  // Takes the current entry's next block once it is packed; empty once the
  // entry has no more blocks.
  std::unique_ptr<Block> TakeBlock();
  void FinishCurrent();

  const std::vector<File> files_;
  const bool fed_;
  const std::size_t pathsWaitingLimit_;
  ZipAesKeySupply* const keys_;
  const std::size_t windowBytes_;
  const std::size_t filesAhead_;
  const std::function<void()> whileWaiting_;

  std::mutex mutex_;
  std::condition_variable ready_;    // the writer waits: a file prepared, a block packed, a file ended
  std::condition_variable work_;     // the workers wait for blocks to pack
  std::condition_variable room_;     // the reader waits for room in the window
  std::deque<Entry> entries_;        // prepared and not yet finished by the writer
  std::deque<std::pair<std::string, int>> pathsWaiting_;  // fed and not yet opened, with their levels
  bool feedEnded_ = false;           // or refused a file: nothing more comes in
  bool readerDone_ = false;
  std::condition_variable feed_;     // the reader of a fed pipeline waits for files
  std::deque<std::unique_ptr<Block>> blocks_;  // handed over and not yet taken, in list order
  std::deque<std::vector<Block*>> unpacked_;   // the workers' queue, a batch at a time
  std::size_t bytesHeld_ = 0;        // reserved by the reader and not yet taken by the writer
  Batch batch_;                      // the reader's own
  Entry* current_ = nullptr;
  bool stopping_ = false;
  std::exception_ptr readerError_;
  std::chrono::steady_clock::time_point lastWait_;

  std::vector<std::thread> workers_;
  std::thread reader_;
};
