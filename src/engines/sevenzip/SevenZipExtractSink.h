#pragma once

#include <cstddef>
#include <cstdint>

// Where TSevenZip::Extract puts the items' bytes. The library calls it from
// its own threads, one call at a time, so an implementation must not touch
// the window; it never lets an exception out.
class ISevenZipExtractSink {
 public:
  virtual ~ISevenZipExtractSink() = default;
  // The library starts on an item; false: its bytes are not wanted (they are
  // still decoded and checked).
  virtual bool BeginItem(std::uint32_t index) noexcept = 0;
  // A piece of the current item's bytes; false stops the whole extraction.
  virtual bool WriteItem(const void* data, std::size_t size) noexcept = 0;
  // The library's verdict on the item begun last (TSevenZip::kItemOk or
  // another code of ItemResultText).
  virtual void EndItem(std::uint32_t index, int result) noexcept = 0;
  // Bytes of all items decoded so far, of total; false stops the extraction.
  virtual bool Progress(std::uint64_t done, std::uint64_t total) noexcept = 0;
};
