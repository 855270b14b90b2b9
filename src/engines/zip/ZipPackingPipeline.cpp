#include "engines/zip/ZipPackingPipeline.h"

#include <zlib.h>

#include <algorithm>
#include <string_view>

#include "engines/zip/ZipBlockDeflater.h"
#include "platform/InputFile.h"

namespace {

constexpr auto kWaitSlice = std::chrono::milliseconds(50);

}  // namespace

ZipPackingPipeline::ZipPackingPipeline(std::vector<File> files, int workers, std::function<void()> whileWaiting)
    : files_(std::move(files)),
      // Enough blocks for every worker to have one at hand while the writer
      // writes another.
      window_(2 * static_cast<std::size_t>(std::max(workers, 1)) + 2),
      whileWaiting_(std::move(whileWaiting)),
      lastWait_(std::chrono::steady_clock::now()) {
  try {
    for (int i = 0; i < std::max(workers, 1); ++i) workers_.emplace_back([this] { PackBlocks(); });
    reader_ = std::thread([this] { ReadFiles(); });
  } catch (...) {
    // A thread that could not be started: those that were are stopped.
    StopThreads();
    throw;
  }
}

ZipPackingPipeline::~ZipPackingPipeline() { StopThreads(); }

void ZipPackingPipeline::StopThreads() {
  {
    const Lock lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  work_.notify_all();
  if (reader_.joinable()) reader_.join();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void ZipPackingPipeline::ReadFiles() {
  try {
    for (const File& file : files_) {
      {
        Lock lock(mutex_);
        // Files are opened no further ahead of the writer than blocks are read.
        room_.wait(lock, [this] { return stopping_ || entries_.size() < 4 * window_; });
        if (stopping_) return;
      }
      ReadFile(file);
    }
  } catch (...) {
    const Lock lock(mutex_);
    readerError_ = std::current_exception();
  }
  ready_.notify_all();
}

void ZipPackingPipeline::ReadFile(const File& file) {
  platform::InputFile source;
  const SourceFile found = OpenSourceFile(file.path, file.level, source);
  const bool open = found.state == SourceFile::State::Open;
  Entry* entry = nullptr;
  {
    const Lock lock(mutex_);
    entries_.push_back({found, {}, !open, false});
    entry = &entries_.back();
  }
  ready_.notify_all();
  if (open) ReadBlocks(*entry, source);
}

void ZipPackingPipeline::ReadBlocks(Entry& entry, platform::InputFile& source) {
  const EntryPlan plan = entry.found.plan;
  SourceRead read;
  for (bool last = false; !last;) {
    {
      Lock lock(mutex_);
      room_.wait(lock, [&] { return stopping_ || entry.dropped || blocksHeld_ < window_; });
      if (stopping_) return;
      if (entry.dropped) break;
      ++blocksHeld_;
    }
    auto block = std::make_unique<Block>();
    block->entry = &entry;
    block->level = plan.level;
    last = ReadSourceBlock(source, block->input, kBlockSize, plan.readLimit, read);
    block->inputSize = block->input.size();
    block->last = last;
    {
      const Lock lock(mutex_);
      unpacked_.push_back(block.get());
      blocks_.push_back(std::move(block));
    }
    work_.notify_one();
  }
  {
    const Lock lock(mutex_);
    entry.read = read;
    entry.ended = true;
  }
  ready_.notify_all();
}

void ZipPackingPipeline::PackBlocks() {
  ZipBlockDeflater deflater;
  for (;;) {
    Block* block = nullptr;
    bool dropped = false;
    {
      Lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !unpacked_.empty(); });
      if (stopping_) return;
      block = unpacked_.front();
      unpacked_.pop_front();
      dropped = block->entry->dropped;
    }
    if (!dropped) {
      try {
        block->crc32 = Crc32(0, block->input);
        if (block->level == 0) {
          block->output = std::move(block->input);
        } else {
          deflater.Deflate(block->level, {block->input.data(), block->input.size()}, block->last, block->output);
        }
      } catch (...) {
        block->error = std::current_exception();
      }
    }
    {
      const Lock lock(mutex_);
      block->packed = true;
      block->input = {};
    }
    ready_.notify_all();
  }
}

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

std::size_t ZipPackingPipeline::BlocksHeld() {
  const Lock lock(mutex_);
  return blocksHeld_;
}

const SourceFile& ZipPackingPipeline::Next() {
  if (current_) Drop();
  Lock lock(mutex_);
  WaitForWriter(lock, [this] { return !entries_.empty(); });
  current_ = &entries_.front();
  return current_->found;
}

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

std::unique_ptr<ZipPackingPipeline::Block> ZipPackingPipeline::TakeBlock() {
  std::unique_ptr<Block> block;
  {
    Lock lock(mutex_);
    const auto nextIsPacked = [this] { return !blocks_.empty() && blocks_.front()->entry == current_ && blocks_.front()->packed; };
    WaitForWriter(lock, [&] { return nextIsPacked() || (current_->ended && (blocks_.empty() || blocks_.front()->entry != current_)); });
    if (!nextIsPacked()) return nullptr;
    block = std::move(blocks_.front());
    blocks_.pop_front();
    --blocksHeld_;
  }
  room_.notify_one();
  return block;
}

void ZipPackingPipeline::FinishCurrent() {
  {
    const Lock lock(mutex_);
    entries_.pop_front();
    current_ = nullptr;
  }
  room_.notify_one();
}
