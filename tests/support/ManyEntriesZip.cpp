#include "support/ManyEntriesZip.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

class LittleEndianBytes {
 public:
  void Put(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) data_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void Put64(std::uint64_t value) {
    Put(static_cast<std::uint32_t>(value), 4);
    Put(static_cast<std::uint32_t>(value >> 32), 4);
  }
  void Put(const std::string& bytes) { data_ += bytes; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(data_.size()); }
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
};

struct Entry {
  std::string name;
  std::string content;
  std::uint32_t crc = 0;
  std::uint32_t offset = 0;
};

// The fields local and central headers share, from "version needed" to the
// extra field's length.
void PutCommonFields(LittleEndianBytes& out, const Entry& entry) {
  out.Put(20, 2);      // version needed
  out.Put(0x0800, 2);  // UTF-8 names
  out.Put(0, 2);       // stored
  out.Put(0x5A21, 4);  // 2025-01-01 00:00 as DOS time and date
  out.Put(entry.crc, 4);
  out.Put(static_cast<std::uint32_t>(entry.content.size()), 4);
  out.Put(static_cast<std::uint32_t>(entry.content.size()), 4);
  out.Put(static_cast<std::uint32_t>(entry.name.size()), 2);
  out.Put(0, 2);
}

}  // namespace

void WriteManyEntriesZip(const std::string& path, int count) {
  LittleEndianBytes out;
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Entry entry;
    entry.name = "home/user/Documents/Project" + std::to_string(i % 300) + "/sub" + std::to_string(i % 17) +
                 "/file" + std::to_string(i) + ".txt";
    entry.content = std::string(static_cast<std::size_t>(i % 50), 'x');
    entry.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
    entry.offset = out.Size();
    out.Put(0x04034b50, 4);
    PutCommonFields(out, entry);
    out.Put(entry.name);
    out.Put(entry.content);
    entries.push_back(std::move(entry));
  }
  const std::uint32_t directoryStart = out.Size();
  for (const Entry& entry : entries) {
    out.Put(0x02014b50, 4);
    out.Put(0x031E, 2);  // made by Unix
    PutCommonFields(out, entry);
    out.Put(0, 2);  // comment length
    out.Put(0, 2);  // disk
    out.Put(0, 2);  // internal attributes
    out.Put(0100644u << 16, 4);
    out.Put(entry.offset, 4);
    out.Put(entry.name);
  }
  const std::uint32_t directorySize = out.Size() - directoryStart;
  // More entries than the end record counts need the Zip64 end record.
  const bool zip64 = count > 0xFFFF;
  if (zip64) {
    const std::uint32_t zip64End = out.Size();
    out.Put(0x06064b50, 4);
    out.Put64(44);       // size of the rest of the record
    out.Put(45, 2);      // made by
    out.Put(45, 2);      // needed
    out.Put(0, 4);       // this disk
    out.Put(0, 4);       // directory's disk
    out.Put64(static_cast<std::uint64_t>(count));
    out.Put64(static_cast<std::uint64_t>(count));
    out.Put64(directorySize);
    out.Put64(directoryStart);
    out.Put(0x07064b50, 4);
    out.Put(0, 4);  // disk of the Zip64 end record
    out.Put64(zip64End);
    out.Put(1, 4);  // disks
  }
  const std::uint32_t countField = zip64 ? 0xFFFF : static_cast<std::uint32_t>(count);
  out.Put(0x06054b50, 4);
  out.Put(0, 4);  // this disk, directory's disk
  out.Put(countField, 2);
  out.Put(countField, 2);
  out.Put(directorySize, 4);
  out.Put(directoryStart, 4);
  out.Put(0, 2);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << out.Data();
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace testsupport
