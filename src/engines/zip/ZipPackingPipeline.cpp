/*
 * Reads, packs and hands over files on three kinds of threads. The reader thread opens each file
 * in list or feed order, cuts it into blocks reserved against the window, and gathers blocks and
 * finished files into a batch. HandOver moves the batch into blocks_ for the writer and unpacked_
 * for the workers. Workers compute each block's CRC-32 and deflate it; with keys, one worker at a
 * time encrypts an entry's blocks in order. The writer calls Next or NextOf, then Pack or Drop,
 * and TakeBlock gives it the current entry's blocks once packed, releasing their reservation. All
 * shared state is guarded by mutex_, with ready_, work_, room_ and feed_ as the wait points.
 */
#include "engines/zip/ZipPackingPipeline.h"

#include <zlib.h>

#include <algorithm>
#include <string_view>

#include "engines/zip/ZipBlockDeflater.h"
#include "platform/InputFile.h"

namespace {

// How long the writer sleeps on ready_ between checks, and also the least time between two calls
// of whileWaiting_.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

}  // namespace

// A worker count of 0 or less counts as 1: with 4 workers the window is (2*4+2) = 10 blocks and
// 10*128 = 1280 files may be ahead.
ZipPackingPipeline::ZipPackingPipeline(std::vector<File> files, int workers, ZipAesKeySupply* keys,
                                       std::function<void()> whileWaiting)
    : files_(std::move(files)),
      fed_(false),
      pathsWaitingLimit_(0),
      keys_(keys),
      // Enough blocks for every worker to have one at hand while the writer
      // writes another, and batches of small files as many.
      windowBytes_((2 * static_cast<std::size_t>(std::max(workers, 1)) + 2) * kBlockSize),
      filesAhead_((2 * static_cast<std::size_t>(std::max(workers, 1)) + 2) * kBatchFiles),
      whileWaiting_(std::move(whileWaiting)),
      lastWait_(std::chrono::steady_clock::now()) {
  // Threads start only in the body, once every member they read is initialised.
  StartThreads(workers);
}

// The window is raised to at least one block and the files ahead to at least one; a pathsWaiting
// of 0 makes the very first Feed refuse.
ZipPackingPipeline::ZipPackingPipeline(FeedLimits limits, int workers, ZipAesKeySupply* keys,
                                       std::function<void()> whileWaiting)
    : fed_(true),
      pathsWaitingLimit_(limits.pathsWaiting),
      keys_(keys),
      windowBytes_(std::max(limits.windowBytes, kBlockSize)),
      filesAhead_(std::max<std::size_t>(limits.filesAhead, 1)),
      whileWaiting_(std::move(whileWaiting)),
      lastWait_(std::chrono::steady_clock::now()) {
  StartThreads(workers);
}

void ZipPackingPipeline::StartThreads(int workers) {
  try {
    for (int i = 0; i < std::max(workers, 1); ++i) workers_.emplace_back([this] { PackBlocks(); });
    // The reader starts after the workers, so a failure here still leaves started workers for
    // StopThreads to join.
    reader_ = std::thread([this] { ReadFiles(); });
  } catch (...) {
    // A thread that could not be started: those that were are stopped.
    StopThreads();
    throw;
  }
}

ZipPackingPipeline::~ZipPackingPipeline() { StopThreads(); }

// stopping_ is set under the lock before any notify, so a thread checking its wait predicate
// cannot miss it; only joinable threads are joined, which covers a partial start.
void ZipPackingPipeline::StopThreads() {
  {
    const Lock lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  work_.notify_all();
  feed_.notify_all();
  if (reader_.joinable()) reader_.join();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

// Each file first waits for room for one more entry; the last batch is handed over before
// readerDone_ is set, so NextOf never sees the reader done with entries still in the batch. A
// failure is kept in readerError_ for WaitForWriter to rethrow on the writer's thread.
void ZipPackingPipeline::ReadFiles() {
  try {
    const auto roomForFile = [this] {
      Lock lock(mutex_);
      return WaitForRoom(lock, 1, 0);
    };
    if (fed_) {
      while (auto file = NextFed()) {
        if (!roomForFile()) return;
        ReadFile({}, file->second, std::move(file->first));
      }
    } else {
      for (const File& file : files_) {
        if (!roomForFile()) return;
        ReadFile(file.path, file.level, {});
      }
    }
    const Lock lock(mutex_);
    HandOver();
    readerDone_ = true;
  } catch (...) {
    const Lock lock(mutex_);
    readerError_ = std::current_exception();
  }
  ready_.notify_all();
}

// Before sleeping on a quiet feed, the batch is handed over so files already read do not wait for
// more paths. Paths still waiting after the feed ended are still returned; none comes only on stop
// or an empty list.
std::optional<std::pair<std::string, int>> ZipPackingPipeline::NextFed() {
  Lock lock(mutex_);
  if (pathsWaiting_.empty() && !feedEnded_) {
    // What was read so far goes to the workers while the feed is quiet.
    HandOver();
    feed_.wait(lock, [this] { return stopping_ || feedEnded_ || !pathsWaiting_.empty(); });
  }
  if (stopping_ || pathsWaiting_.empty()) return std::nullopt;
  auto file = std::move(pathsWaiting_.front());
  pathsWaiting_.pop_front();
  return file;
}

// An entry is added even for a file that does not open, already ended, so the writer meets it in
// list order; its address stays valid because entries_ only grows at the back and shrinks at the
// front.
void ZipPackingPipeline::ReadFile(std::string_view listedPath, int level, std::string fedPath) {
  platform::InputFile source;
  const SourceFile found = OpenSourceFile(fedPath.empty() ? std::string(listedPath) : fedPath, level, source);
  const bool open = found.state == SourceFile::State::Open;
  Entry* entry = nullptr;
  {
    const Lock lock(mutex_);
    entry = &entries_.emplace_back();
    entry->path = std::move(fedPath);
    entry->level = level;
    entry->found = found;
    entry->ended = !open;
  }
  if (open) ReadBlocks(*entry, source);
}

// Every block reserves its size of the window before it is read; when the writer drops the entry
// during that wait the loop stops, but the entry is still recorded as ended below.
void ZipPackingPipeline::ReadBlocks(Entry& entry, platform::InputFile& source) {
  const EntryPlan plan = entry.found.plan;
  SourceRead read;
  bool dropped = false;
  for (bool last = false; !last;) {
    const std::size_t size = NextBlockSize(plan, read, kBlockSize);
    {
      Lock lock(mutex_);
      if (!WaitForRoom(lock, 0, size, &entry)) {
        if (stopping_) return;
        dropped = true;
        break;
      }
      bytesHeld_ += size;
    }
    auto block = std::make_unique<Block>();
    block->entry = &entry;
    block->level = plan.level;
    block->reserved = size;
    last = ReadSourceBlock(source, block->input, kBlockSize, plan, read);
    block->inputSize = block->input.size();
    block->last = last;
    batch_.bytes += size;
    batch_.blocks.push_back(std::move(block));
    // The last block is not handed over alone: it waits for the entry's end record so both go in
    // one batch.
    if (!last && batch_.bytes >= kBlockSize) {
      const Lock lock(mutex_);
      HandOver();
    }
  }
  // The read totals travel in the batch and reach the entry only in HandOver, so the writer never
  // sees the entry ended ahead of its blocks.
  batch_.ended.emplace_back(&entry, read);
  // The writer waits for a file it dropped to end.
  if (dropped || batch_.bytes >= kBlockSize || batch_.ended.size() >= kBatchFiles) {
    // Otherwise small files keep collecting until the batch reaches kBlockSize bytes or
    // kBatchFiles files.
    const Lock lock(mutex_);
    HandOver();
  }
}

// With a window of 10 blocks and 9 held, one more block fits (10 <= 10) and anything beyond does
// not.
bool ZipPackingPipeline::HasRoom(std::size_t files, std::size_t bytes) const {
  return entries_.size() + files <= filesAhead_ && bytesHeld_ + bytes <= windowBytes_;
}

// The batch is handed over before sleeping because its blocks already count in bytesHeld_ but the
// writer cannot take them until they reach blocks_; without it the reader would wait on its own
// blocks.
bool ZipPackingPipeline::WaitForRoom(Lock& lock, std::size_t files, std::size_t bytes, const Entry* entry) {
  const auto done = [&] { return stopping_ || (entry != nullptr && entry->dropped) || HasRoom(files, bytes); };
  if (!done()) {
    HandOver();
    room_.wait(lock, done);
  }
  return !stopping_ && (entry == nullptr || !entry->dropped);
}

// With keys, each block is also queued on its entry's unsealed list in hand-over order, which
// fixes the order of encryption. The whole batch goes to one worker, hence notify_one.
void ZipPackingPipeline::HandOver() {
  if (batch_.blocks.empty() && batch_.ended.empty()) return;
  std::vector<Block*> work;
  work.reserve(batch_.blocks.size());
  for (auto& block : batch_.blocks) {
    work.push_back(block.get());
    if (keys_ != nullptr) block->entry->unsealed.push_back(block.get());
    blocks_.push_back(std::move(block));
  }
  for (const auto& [entry, read] : batch_.ended) {
    entry->read = read;
    entry->ended = true;
  }
  batch_ = {};
  if (!work.empty()) {
    unpacked_.push_back(std::move(work));
    work_.notify_one();
  }
  ready_.notify_all();
}

// With kBatchFiles of 128, the reader wakes only once 128 more files and a block of bytes fit, not
// for every file taken.
void ZipPackingPipeline::WakeReaderIfRoom() {
  if (HasRoom(kBatchFiles, kBlockSize)) room_.notify_one();
}

// Each worker keeps its own deflater. The dropped flags are read under the lock, then packing runs
// without it; a failure is stored in the block and rethrown by Pack on the writer's thread. The
// CRC is always over the uncompressed input.
void ZipPackingPipeline::PackBlocks() {
  ZipBlockDeflater deflater;
  for (;;) {
    std::vector<Block*> batch;
    std::vector<bool> dropped;
    {
      Lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !unpacked_.empty(); });
      if (stopping_) return;
      batch = std::move(unpacked_.front());
      unpacked_.pop_front();
      for (const Block* block : batch) dropped.push_back(block->entry->dropped);
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
      Block& block = *batch[i];
      if (!dropped[i]) {
        try {
          block.crc32 = Crc32(0, block.input);
          if (block.level == 0) {
            block.output = std::move(block.input);
          } else {
            deflater.Deflate(block.level, {block.input.data(), block.input.size()}, block.last, block.output);
          }
        } catch (...) {
          block.error = std::current_exception();
        }
      }
      // Given back, not just emptied: a block waits with its packed bytes
      // alone until the writer takes it.
      block.input = ByteBuffer();
    }
    FinishBatch(batch);
  }
}

// Without keys a compressed block is ready at once. With keys an entry is claimed only when no
// worker is sealing it and its earliest unsealed block is compressed; if that block sits in a
// batch still being packed, the worker finishing that batch claims it.
void ZipPackingPipeline::FinishBatch(const std::vector<Block*>& batch) {
  std::vector<Entry*> claimed;
  {
    const Lock lock(mutex_);
    for (Block* block : batch) {
      block->compressed = true;
      block->packed = keys_ == nullptr;
    }
    // An entry another worker is sealing gets these blocks sealed too: it
    // looks for more under the lock before it lets go of the entry.
    for (Block* block : batch) {
      Entry* entry = block->entry;
      if (keys_ != nullptr && !entry->sealing && entry->unsealed.front()->compressed) {
        entry->sealing = true;
        claimed.push_back(entry);
      }
    }
  }
  ready_.notify_all();
  for (Entry* entry : claimed) SealInTurn(*entry);
}

// Encryption runs outside the lock but in order: the loop stops at the first block not yet
// compressed. A dropped or failed block is skipped yet still marked packed, so TakeBlock can pass
// over it.
void ZipPackingPipeline::SealInTurn(Entry& entry) {
  Lock lock(mutex_);
  while (!entry.unsealed.empty() && entry.unsealed.front()->compressed) {
    Block& block = *entry.unsealed.front();
    entry.unsealed.pop_front();
    const bool wanted = !entry.dropped && !block.error;
    lock.unlock();
    if (wanted) {
      try {
        SealPiece(entry.cipher, *keys_, block.output, block.last);
      } catch (...) {
        block.error = std::current_exception();
      }
    }
    lock.lock();
    block.packed = true;
    ready_.notify_all();
  }
  // Cleared under the lock right after the last check, so a block compressed meanwhile is claimed
  // by the worker that compressed it.
  entry.sealing = false;
}

// Sleeps in slices of kWaitSlice and calls whileWaiting_ without the lock, at most once per slice;
// a wakeup that brings progress skips the call.
void ZipPackingPipeline::WaitForWriter(Lock& lock, const std::function<bool()>& done) {
  for (;;) {
    if (readerError_) std::rethrow_exception(readerError_);
    if (done()) return;
    ready_.wait_for(lock, kWaitSlice);
    if (done() || readerError_) continue;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastWait_ < kWaitSlice) continue;
    lastWait_ = now;
    lock.unlock();
    whileWaiting_();
    lock.lock();
  }
}

std::size_t ZipPackingPipeline::BytesHeld() {
  const Lock lock(mutex_);
  return bytesHeld_;
}

std::size_t ZipPackingPipeline::FilesHeld() {
  const Lock lock(mutex_);
  return entries_.size();
}

// The previous file is dropped before waiting, which frees its window for the reader.
const SourceFile& ZipPackingPipeline::Next() {
  if (current_) Drop();
  Lock lock(mutex_);
  WaitForWriter(lock, [this] { return !entries_.empty(); });
  current_ = &entries_.front();
  return current_->found;
}

// There is a single reader, so one notify is enough.
bool ZipPackingPipeline::Feed(std::string path, int level) {
  bool taken = false;
  {
    const Lock lock(mutex_);
    // Once a file is refused, so is every later one: the files stay in order.
    taken = !feedEnded_ && pathsWaiting_.size() < pathsWaitingLimit_;
    if (taken) {
      pathsWaiting_.emplace_back(std::move(path), level);
    } else {
      feedEnded_ = true;
    }
  }
  feed_.notify_one();
  return taken;
}

void ZipPackingPipeline::EndFeed() {
  {
    const Lock lock(mutex_);
    feedEnded_ = true;
  }
  feed_.notify_one();
}

// Every entry that does not match both path and level is dropped in turn; null once the reader is
// done and nothing is left.
const SourceFile* ZipPackingPipeline::NextOf(std::string_view path, int level) {
  for (;;) {
    if (current_) Drop();
    Lock lock(mutex_);
    WaitForWriter(lock, [this] { return !entries_.empty() || readerDone_; });
    if (entries_.empty()) return nullptr;
    current_ = &entries_.front();
    if (current_->path == path && current_->level == level) return &current_->found;
  }
}

// A block's error is rethrown before any of its data is written; crc32_combine joins each block's
// CRC with the running one using the block's input length, giving the CRC of the whole file.
PackedEntry ZipPackingPipeline::Pack(const PackedOutput& write, const std::function<void(std::size_t)>& onRead) {
  PackedEntry packed;
  while (const std::unique_ptr<Block> block = TakeBlock()) {
    if (block->error) std::rethrow_exception(block->error);
    if (block->inputSize > 0) onRead(block->inputSize);
    if (!block->output.empty()) write(block->output.data(), block->output.size());
    packed.crc32 = static_cast<std::uint32_t>(crc32_combine(packed.crc32, block->crc32, static_cast<z_off_t>(block->inputSize)));
    packed.bytesWritten += block->output.size();
  }
  static_cast<SourceRead&>(packed) = current_->read;
  FinishCurrent();
  return packed;
}

// Marking the entry dropped stops the reader reading it and the workers packing it; room_ wakes a
// reader waiting for room for this entry. Taking the remaining blocks releases their reservations.
void ZipPackingPipeline::Drop() {
  {
    const Lock lock(mutex_);
    current_->dropped = true;
  }
  room_.notify_all();
  while (TakeBlock()) {
  }
  FinishCurrent();
}

// blocks_ is in list order, so the current entry's blocks are at its front; the wait ends when the
// front block is the current entry's and packed, or when the entry has ended and none of its
// blocks remain.
std::unique_ptr<ZipPackingPipeline::Block> ZipPackingPipeline::TakeBlock() {
  std::unique_ptr<Block> block;
  {
    Lock lock(mutex_);
    const auto nextIsPacked = [this] { return !blocks_.empty() && blocks_.front()->entry == current_ && blocks_.front()->packed; };
    WaitForWriter(lock, [&] { return nextIsPacked() || (current_->ended && (blocks_.empty() || blocks_.front()->entry != current_)); });
    if (!nextIsPacked()) return nullptr;
    block = std::move(blocks_.front());
    blocks_.pop_front();
    bytesHeld_ -= block->reserved;
    WakeReaderIfRoom();
  }
  return block;
}

// current_ was always taken from the front, so popping the front finishes it.
void ZipPackingPipeline::FinishCurrent() {
  const Lock lock(mutex_);
  entries_.pop_front();
  current_ = nullptr;
  WakeReaderIfRoom();
}
