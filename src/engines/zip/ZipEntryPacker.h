#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engines/zip/ZipByteBuffer.h"
#include "platform/FileFacts.h"
#include "platform/InputFile.h"

class ZipAesCipher;
class ZipAesKeySupply;
class ZipBlockDeflater;

// A file this large when it is opened gets room for Zip64 sizes in its local
// header; a smaller one is read no further than this, so that its sizes
// always fit the header's 32-bit fields even if it grows meanwhile (deflate
// adds well under 0.1% to incompressible data).
constexpr std::uint64_t kZip64Threshold = 0xF0000000;

// How an entry's data is read and packed, decided when its file is opened.
struct EntryPlan {
  int level = 0;  // 0 stores, 1..9 deflate
  bool zip64Sizes = false;
  std::uint64_t readLimit = 0;
  std::uint64_t sizeWhenOpened = 0;
};

EntryPlan PlanEntry(int level, std::uint64_t sizeWhenOpened);

// What was found of a listed file when it was opened for packing.
struct SourceFile {
  enum class State { Missing, OpenFailed, Open };
  State state = State::Missing;
  platform::FileFacts facts;  // as the file stood once opened
  EntryPlan plan;
};

// Opens the file into source when it is a regular file.
SourceFile OpenSourceFile(const std::string& path, int level, platform::InputFile& source);
// Opens the file into source (again, after a failure); found then takes the
// state, and once open the facts and the plan of the open file. False when it
// did not open.
bool TryOpening(const std::string& path, int level, platform::InputFile& source, SourceFile& found);

// How far a source was read, and why it stopped.
struct SourceRead {
  std::uint64_t bytesRead = 0;
  bool reachedLimit = false;  // the source had more than readLimit bytes
  int readError = 0;          // errno of a read that failed, 0 when the end was reached
  bool changed = false;       // the file changed while it was read (InputFile::ChangedSinceOpen)
};

// Reads the next piece of at most size bytes; 0 at the end, at the limit or
// on an error, which read then tells. At the end, read also tells whether the
// file changed while it was read.
std::size_t ReadSourcePiece(platform::InputFile& source, char* buffer, std::size_t size, std::uint64_t readLimit,
                            SourceRead& read);
// How many bytes ReadSourceBlock reads next, for a block of at most size.
std::size_t NextBlockSize(const EntryPlan& plan, const SourceRead& read, std::size_t size);
// Fills block with the next size bytes of the source, fewer only where the
// source ends (or stops: limit, error). True when nothing may follow it: a
// full block may be followed by more, and the end then comes as an empty block.
// Until the file has grown past the size it had when it was opened, a block
// holds no more than what is left of that size and one byte, which is enough
// to meet its end: a small file costs no allocation of a whole block.
bool ReadSourceBlock(platform::InputFile& source, ByteBuffer& block, std::size_t size, const EntryPlan& plan,
                     SourceRead& read);
// The CRC-32 of the bytes, continuing from crc.
std::uint32_t Crc32(std::uint32_t crc, const ByteBuffer& bytes);

struct PackedEntry : SourceRead {
  std::uint32_t crc32 = 0;
  std::uint64_t bytesWritten = 0;
};

using PackedOutput = std::function<void(const char* data, std::size_t size)>;

// Encrypts an entry's next packed piece in place, in the entry's order. The
// first piece takes the cipher, with a fresh salt, from keys and gets the
// salt and the password verifier before it; the last gets the MAC after it,
// and ends the cipher.
void SealPiece(std::unique_ptr<ZipAesCipher>& cipher, ZipAesKeySupply& keys, ByteBuffer& piece, bool last);

// Reads the source to its end (at most plan.readLimit bytes) and stores it
// (level 0) or deflates it as one raw stream in blocks with the deflater,
// computing the CRC-32 of what was read; encrypted when keys are given.
// onRead runs after every piece read.
PackedEntry PackEntryData(platform::InputFile& source, const EntryPlan& plan, ZipBlockDeflater& deflater,
                          ZipAesKeySupply* keys, const PackedOutput& write,
                          const std::function<void(std::size_t)>& onRead);
