/*
 * Opens a listed file, plans its entry from the size it had when opened, then reads it in blocks
 * and stores or deflates each block, keeping a running CRC-32 and optionally AES-encrypting the
 * output before handing it to the caller's write callback. TryOpening fills a SourceFile with the
 * plan from PlanEntry, and PackEntryData then loops over ReadSourceBlock, which calls
 * ReadSourcePiece until a block is full or the source stops. The SourceRead state in PackedEntry
 * carries the byte count and the stop reason across those calls. SealPiece keeps one cipher alive
 * across all of an entry's pieces, so they must be sealed in order.
 */
#include "engines/zip/ZipEntryPacker.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string_view>

#include "engines/zip/ZipAesCipher.h"
#include "engines/zip/ZipAesKeySupply.h"
#include "engines/zip/ZipBlockDeflater.h"

namespace {

constexpr std::size_t kStorePiece = 32768;

}  // namespace

EntryPlan PlanEntry(int level, std::uint64_t sizeWhenOpened) {
  // A 100-byte file gets no Zip64 sizes and a read limit of kZip64Threshold; a file at or over the
  // threshold gets Zip64 sizes and no practical limit.
  const bool zip64Sizes = sizeWhenOpened >= kZip64Threshold;
  return {level, zip64Sizes, zip64Sizes ? std::numeric_limits<std::uint64_t>::max() : kZip64Threshold,
          sizeWhenOpened};
}

SourceFile OpenSourceFile(const std::string& path, int level, platform::InputFile& source) {
  SourceFile found;
  TryOpening(path, level, source, found);
  return found;
}

bool TryOpening(const std::string& path, int level, platform::InputFile& source, SourceFile& found) {
  source = platform::InputFile(path);
  if (!source.IsOpen()) {
    const int error = source.Error();
    // Gone, or no longer a regular file: not there, unlike a file that is locked.
    found.state = error == ENOENT || error == ENOTDIR || error == ELOOP ? SourceFile::State::Missing
                                                                       : SourceFile::State::OpenFailed;
    return false;
  }
  found.state = SourceFile::State::Open;
  found.facts = source.Facts();
  found.plan = PlanEntry(level, found.facts.size);
  return true;
}

std::size_t ReadSourcePiece(platform::InputFile& source, char* buffer, std::size_t size, std::uint64_t readLimit,
                            SourceRead& read) {
  // Reads are capped at what is left, so bytesRead never passes readLimit and this cannot wrap.
  const std::uint64_t left = readLimit - read.bytesRead;
  std::ptrdiff_t got = 0;
  if (left == 0) {
    char probe;
    // At the limit, one probe byte is read and discarded only to learn whether the source goes on;
    // got stays 0, so this piece ends the reading.
    read.reachedLimit = source.Read(&probe, 1) > 0;
  } else {
    got = source.Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left)));
    if (got < 0) read.readError = source.Error();
  }
  // End, error or limit: only here is the file checked for changes made while it was read.
  if (got <= 0) {
    read.changed = source.ChangedSinceOpen();
    return 0;
  }
  read.bytesRead += static_cast<std::uint64_t>(got);
  return static_cast<std::size_t>(got);
}

std::size_t NextBlockSize(const EntryPlan& plan, const SourceRead& read, std::size_t size) {
  // With sizeWhenOpened 100 and nothing read yet, a 32768 request becomes 101, and that extra byte
  // lets the read meet the end within this block.
  if (read.bytesRead > plan.sizeWhenOpened) return size;
  return static_cast<std::size_t>(std::min<std::uint64_t>(size, plan.sizeWhenOpened - read.bytesRead + 1));
}

bool ReadSourceBlock(platform::InputFile& source, ByteBuffer& block, std::size_t size, const EntryPlan& plan,
                     SourceRead& read) {
  size = NextBlockSize(plan, read, size);
  block.resize(size);
  std::size_t filled = 0;
  while (filled < size) {
    const std::size_t got = ReadSourcePiece(source, block.data() + filled, size - filled, plan.readLimit, read);
    if (got == 0) break;
    filled += got;
  }
  block.resize(filled);
  // A short block means the source ended; the limit and an error stop it even when the block came
  // back full.
  return filled < size || read.reachedLimit || read.readError != 0;
}

std::uint32_t Crc32(std::uint32_t crc, const ByteBuffer& bytes) {
  // libdeflate's CRC-32 uses the processor's carry-less multiplication,
  // several times as fast as zlib's.
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

void SealPiece(std::unique_ptr<ZipAesCipher>& cipher, ZipAesKeySupply& keys, ByteBuffer& piece, bool last) {
  std::string opening;
  if (!cipher) {
    std::string salt;
    cipher = keys.NextCipher(salt);
    // Encryption runs before the salt and verifier are inserted, so only the entry's data is
    // encrypted; an empty file still gets its salt, verifier and MAC in one piece.
    opening = salt + std::string(cipher->Verifier());
  }
  cipher->Encrypt(piece.data(), piece.size());
  if (!opening.empty()) piece.insert(piece.begin(), opening.begin(), opening.end());
  if (last) {
    const std::string mac = cipher->Mac();
    piece.insert(piece.end(), mac.begin(), mac.end());
    // Resetting makes the next entry draw a new cipher with a fresh salt.
    cipher.reset();
  }
}

PackedEntry PackEntryData(platform::InputFile& source, const EntryPlan& plan, ZipBlockDeflater& deflater,
                          ZipAesKeySupply* keys, const PackedOutput& write,
                          const std::function<void(std::size_t)>& onRead) {
  PackedEntry packed;
  ByteBuffer input;
  ByteBuffer deflated;
  std::unique_ptr<ZipAesCipher> cipher;
  const bool stored = plan.level == 0;
  for (bool last = false; !last;) {
    last = ReadSourceBlock(source, input, stored ? kStorePiece : ZipBlockDeflater::kBlockSize, plan, packed);
    const std::size_t bytesRead = input.size();
    packed.crc32 = Crc32(packed.crc32, input);
    // The deflater is told which block is the last so that it can end the raw stream there.
    if (!stored) deflater.Deflate(plan.level, {input.data(), input.size()}, last, deflated);
    ByteBuffer& output = stored ? input : deflated;
    if (keys != nullptr) SealPiece(cipher, *keys, output, last);
    if (!output.empty()) write(output.data(), output.size());
    packed.bytesWritten += output.size();
    // An empty final block reports no progress.
    if (bytesRead > 0) onRead(bytesRead);
  }
  return packed;
}
