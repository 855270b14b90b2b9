#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "restore/ArchiveItem.h"

// Where one item's bytes go while it is extracted.
class IItemOutput {
 public:
  virtual ~IItemOutput() = default;
  // False when the item's output has failed: the rest of its bytes are not
  // wanted (they may still be read, to check the item).
  virtual bool Write(const char* data, std::size_t size) = 0;
};

// The engine's verdict on one item's data.
struct TItemVerdict {
  bool Passed = false;
  bool Stopped = false;  // not read to its end because the work was stopped
  std::string Fault;     // why it did not pass, in English
};

// Takes what an engine reads. Called from the engine's threads, each item
// from one thread at a time, so nothing here may touch the window.
class IItemReceiver {
 public:
  virtual ~IItemReceiver() = default;
  // The engine starts on an item (a position in the list it was given); the
  // bytes go to the output returned, or only get checked when it is null.
  virtual IItemOutput* Begin(std::size_t position) = 0;
  virtual void End(std::size_t position, const TItemVerdict& verdict) = 0;
  // Bytes of item data read so far are reported as they come.
  virtual void Progress(std::uint64_t bytes) = 0;
  virtual bool Stopped() const = 0;
};

// An archive opened for restoring: its items, and a way to read their data.
class IArchiveEngine {
 public:
  virtual ~IArchiveEngine() = default;
  virtual const std::vector<TArchiveItem>& Items() const = 0;
  // The files the archive is made of, the volumes of a set in order.
  virtual std::vector<std::string> Files() const = 0;
  // What makes the archive less than whole beyond its items' data (a damaged
  // directory), in English; empty when nothing does.
  virtual std::string Damage() const = 0;
  // Reads the data of the items at the given indexes of Items(), in any
  // order, each item begun and ended once unless the receiver stops the work
  // (which it asks soon after, from any thread);
  // on the calling thread alone when oneThread is set, else on as many as
  // help. Returns when every thread is done. testOnly: every output will be
  // null, so nothing needs to be written.
  virtual void Read(const std::vector<std::size_t>& indexes, bool testOnly, bool oneThread,
                    IItemReceiver& receiver) = 0;};
