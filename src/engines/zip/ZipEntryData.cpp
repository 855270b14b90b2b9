/*
 * Reads one entry's data, from any volume of a set, into a callback and reports the outcome as a
 * TZipDataCheck rather than an exception. Read checks encryption and method; SeekData opens the
 * entry's volume, compares its local header with the directory entry and leaves the input at the
 * data; StartDecrypting reads an AES entry's salt and verifier; ReadStored or ReadDeflated pull
 * pieces through ReadCompressed; MacMatches checks the authentication code. These steps share the
 * input position, compressedLeft_ and cipher_, so one entry is read at a time, in that order.
 * PrepareKeys can derive 256-bit keys for many entries beforehand, each handed out once by
 * CipherOf.
 */
#include "engines/zip/ZipEntryData.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "engines/zip/ZipErrors.h"

using namespace zipformat;

namespace {

// Buffers of 256 KiB each, for data as read and as inflated, allocated once per reader.
constexpr std::size_t kCompressedPiece = 256 * 1024;
constexpr std::size_t kUncompressedPiece = 256 * 1024;
// Negative window bits ask zlib for raw deflate with a 32 KiB window and no zlib header or
// trailer, which is how ZIP stores it.
constexpr int kRawDeflateWindowBits = -15;

// libdeflate's CRC-32, as the writer's: several times as fast as zlib's.
std::uint32_t Crc32Of(std::uint32_t crc, const char* data, std::size_t size) {
  return libdeflate_crc32(crc, data, size);
}

// Every byte is compared whatever the first difference, so the time taken
// tells an altered archive nothing about the right code.
bool SameInConstantTime(const char* left, const char* right, std::size_t size) {
  // volatile makes every OR take place, so the loop cannot end at the first difference.
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < size; ++i) difference = difference | static_cast<unsigned char>(left[i] ^ right[i]);
  return difference == 0;
}

TZipDataCheck Fault(TZipDataFault fault, std::string detail = {}) {
  TZipDataCheck check;
  check.Fault = fault;
  check.Detail = std::move(detail);
  return check;
}

// Hands a piece to the output unless it would go past what the directory
// announced; counts it and adds it to the CRC of an entry that has one.
bool Deliver(const TZipHeaderInfo& entry, const char* data, std::size_t size, bool hasCrc,
             const TZipDataOutput& output, TZipDataCheck& check) {
  // Produced never passes UncompressedSize, since every piece is checked here first, so the
  // subtraction cannot wrap: with 900 of 1000 bytes out, a piece of 200 is refused.
  if (size > entry.UncompressedSize - check.Produced) {
    check.Fault = TZipDataFault::SizeMismatch;
    return false;
  }
  // The piece is counted before the output sees it, so a Stopped check still includes it.
  if (hasCrc) check.Crc32 = Crc32Of(check.Crc32, data, size);
  check.Produced += size;
  if (size > 0 && !output(data, size)) {
    check.Fault = TZipDataFault::Stopped;
    return false;
  }
  return true;
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What a local header says otherwise than its directory entry, as readers
// that compare the two do: the method, the flags that change how the data is
// read, the name, and the CRC and sizes unless a data descriptor after the
// data carries them. Empty when they agree.
std::string LocalHeaderDifference(const TZipHeaderInfo& local, const TZipHeaderInfo& central) {
  if (local.CompressionMethod != central.CompressionMethod) return "compression method";
  // The level hints of deflate, the reserved bit 15 and the descriptor bit
  // (some writers leave it out of the directory) do not change the reading;
  // the UTF-8 bit means nothing for a name in ASCII.
  auto ignored = static_cast<std::uint16_t>(kFlagDataDescriptor | 0x8000);
  // The level hint bits matter only for deflate, so only there are they ignored.
  if (central.CompressionMethod == kMethodDeflated) ignored |= kFlagMaximumLevel | kFlagFastLevel;
  if (IsAscii(local.StoredName) && IsAscii(central.StoredName)) ignored |= kFlagUtf8Name;
  // The XOR keeps the bits that differ; a descriptor bit set in the local header alone is masked
  // out, so such flags still agree.
  if (((local.Flags ^ central.Flags) & ~ignored) != 0) return "flags";
  if (local.StoredName != central.StoredName) return "name";
  // With a descriptor the local CRC and sizes may be zero, so they are not compared.
  if ((local.Flags & kFlagDataDescriptor) != 0) return {};
  if (local.Crc32 != central.Crc32) return "CRC";
  if (local.CompressedSize != central.CompressedSize) return "compressed size";
  if (local.UncompressedSize != central.UncompressedSize) return "size";
  return {};
}

// The sizes and, where the entry has one, the CRC once every byte is out.
TZipDataCheck Verified(const TZipHeaderInfo& entry, bool hasCrc, TZipDataCheck check) {
  // A stream that ends early leaves Produced short; one that runs over was already stopped by
  // Deliver.
  if (check.Produced != entry.UncompressedSize) {
    check.Fault = TZipDataFault::SizeMismatch;
  } else if (hasCrc && check.Crc32 != entry.Crc32) {
    check.Fault = TZipDataFault::CrcMismatch;
  }
  return check;
}

// The AES record of an entry encrypted in a way this reader knows.
std::optional<TAesExtra> AesEncryptionOf(const TZipHeaderInfo& entry) {
  // An entry flagged for strong encryption is refused even when its method is AES.
  if ((entry.Flags & kFlagStrongEncryption) != 0 || entry.CompressionMethod != kMethodAes) return std::nullopt;
  const auto aes = AesExtraOf(entry.OtherExtraFields);
  // A strength whose salt size is 0 is one the cipher does not know; only vendor versions 1 and 2
  // are taken.
  if (!aes || ZipAesCipher::SaltSize(aes->Strength) == 0 || aes->VendorVersion < 1 || aes->VendorVersion > 2) {
    return std::nullopt;
  }
  return aes;
}

}  // namespace

std::string DescribeZipDataFault(const TZipDataCheck& check, const TZipHeaderInfo& entry) {
  const auto withDetail = [&check](std::string text) {
    return check.Detail.empty() ? text : text + " (" + check.Detail + ")";
  };
  switch (check.Fault) {
    case TZipDataFault::None:
      return {};
    case TZipDataFault::NoPassword:
      return "the entry is encrypted and no password was given";
    case TZipDataFault::UnsupportedEncryption:
      return "the entry is encrypted otherwise than with AES, which this program cannot read";
    case TZipDataFault::WrongPassword:
      return "the password is not the one the entry was encrypted with";
    case TZipDataFault::Unauthentic:
      return "the encrypted data is damaged or was altered: its authentication code does not match";
    case TZipDataFault::UnsupportedMethod:
      return "the compression method " + std::to_string(entry.CompressionMethod) + " is not supported";
    case TZipDataFault::Unreadable:
      return withDetail("the archive cannot be read");
    case TZipDataFault::NoLocalHeader:
      return "no entry is where the directory says it starts";
    case TZipDataFault::LocalHeaderDiffers:
      return "its local header differs from the central directory in its " + check.Detail;
    case TZipDataFault::CutShort:
      return "the archive ends inside the entry's data";
    case TZipDataFault::Damaged:
      return withDetail("the compressed data is damaged");
    case TZipDataFault::SizeMismatch:
      return "the data does not have the size of " + std::to_string(entry.UncompressedSize) +
             " bytes that the directory gives";
    case TZipDataFault::CrcMismatch: {
      char text[96];
      std::snprintf(text, sizeof text, "CRC error: %08x instead of %08x", static_cast<unsigned>(check.Crc32),
                    static_cast<unsigned>(entry.Crc32));
      return text;
    }
    case TZipDataFault::Stopped:
      return "stopped";
  }
  return {};
}

// zlib's raw inflate, ended with the reader.
class TZipEntryData::InflateStream {
 public:
  // Created by the first deflated entry and reused through Reset for the rest.
  InflateStream() {
    if (inflateInit2(&stream_, kRawDeflateWindowBits) != Z_OK) throw EZLibError("inflate could not start");
  }
  ~InflateStream() { inflateEnd(&stream_); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  // Ready for the next entry.
  z_stream& Reset() {
    if (inflateReset(&stream_) != Z_OK) throw EZLibError("inflate could not start");
    return stream_;
  }

 private:
  z_stream stream_{};
};

TZipEntryData::TZipEntryData(const std::string& archivePath, std::uint32_t lastDisk, std::string_view password,
                             const ZipAesKeyMemo* knownKeys)
    : input_(archivePath, lastDisk),
      password_(password),
      knownKeys_(knownKeys),
      compressed_(kCompressedPiece),
      uncompressed_(kUncompressedPiece) {}

TZipEntryData::~TZipEntryData() = default;

TZipDataCheck TZipEntryData::Read(const TZipHeaderInfo& entry, const TZipDataOutput& output) {
  std::optional<TAesExtra> aes;
  // Any encrypted entry must be AES of a known kind before the password matters, so a missing
  // password is reported only for entries that could be read with one.
  if ((entry.Flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0) {
    aes = AesEncryptionOf(entry);
    if (!aes) return Fault(TZipDataFault::UnsupportedEncryption);
    if (password_.empty()) return Fault(TZipDataFault::NoPassword);
  }
  // An AES entry keeps its real compression method in its extra record.
  const std::uint16_t method = aes ? aes->Method : entry.CompressionMethod;
  // Refused before any byte of the archive is read.
  if (method != kMethodStored && method != kMethodDeflated) return Fault(TZipDataFault::UnsupportedMethod);
  try {
    if (TZipDataCheck sought = SeekData(entry); sought.Fault != TZipDataFault::None) return sought;
    if (!aes) {
      // Unencrypted, all of the compressed size is data.
      compressedLeft_ = entry.CompressedSize;
      return ReadPlain(entry, method, true, output);
    }
    if (const TZipDataFault fault = StartDecrypting(entry, *aes); fault != TZipDataFault::None) return Fault(fault);
    // AE-2 leaves the CRC out: the MAC stands for it.
    TZipDataCheck check = ReadPlain(entry, method, aes->VendorVersion == kAesVersionAe1, output);
    // A MAC that does not match explains whatever else is wrong with the data.
    if (check.Fault != TZipDataFault::Stopped && check.Fault != TZipDataFault::CutShort && !MacMatches()) {
      check.Fault = TZipDataFault::Unauthentic;
      check.Detail.clear();
    }
    // ReadCompressed decrypts whenever a cipher is set, so it must not outlive this entry.
    cipher_.reset();
    return check;
  } catch (const EZipException& error) {
    cipher_.reset();
    // A volume that is missing or not a file.
    return Fault(TZipDataFault::Unreadable, error.what());
  }
}

TZipDataFault TZipEntryData::CheckPassword(const TZipHeaderInfo& entry) {
  const std::optional<TAesExtra> aes = AesEncryptionOf(entry);
  if (!aes) return TZipDataFault::UnsupportedEncryption;
  try {
    if (const TZipDataCheck sought = SeekData(entry); sought.Fault != TZipDataFault::None) return sought.Fault;
    // Only the salt and verifier are read; no data is decrypted.
    const TZipDataFault fault = StartDecrypting(entry, *aes);
    cipher_.reset();
    return fault;
  } catch (const EZipException&) {
    cipher_.reset();
    return TZipDataFault::Unreadable;
  }
}

void TZipEntryData::PrepareKeys(std::span<const TZipHeaderInfo> entries) {
  // Keys from an earlier call are dropped, and an empty password leaves none.
  prepared_.clear();
  if (password_.empty()) return;
  constexpr std::uint8_t kStrength = ZipAesCipher::kStrength256;
  for (const TZipHeaderInfo& entry : entries) {
    const std::optional<TAesExtra> aes = AesEncryptionOf(entry);
    // Only 256-bit entries large enough to hold the cipher's overhead are prepared; the salt
    // follows the local header directly.
    if (!aes || aes->Strength != kStrength || entry.CompressedSize < ZipAesCipher::Overhead(kStrength)) continue;
    try {
      if (SeekData(entry).Fault != TZipDataFault::None) continue;
      std::string salt(ZipAesCipher::SaltSize(kStrength), '\0');
      if (!input_.ReadAcross(salt.data(), salt.size())) continue;
      // Salts the memo already holds need no derivation; the keys are filled in after DeriveKeys.
      if (knownKeys_ == nullptr || !knownKeys_->Recall(salt)) prepared_.push_back({std::move(salt), {}});
    } catch (const EZipException&) {
      // Read says it.
    }
  }
  if (prepared_.empty()) return;
  std::vector<std::string_view> salts;
  for (const PreparedKeys& prepared : prepared_) salts.push_back(prepared.salt);
  std::vector<ZipAesCipher::DerivedKeys> keys(salts.size());
  try {
    ZipAesCipher::DeriveKeys(password_, salts, kStrength, keys);
  } catch (const EZipException&) {
    // Without libcrypto each entry's Read says so.
    prepared_.clear();
    return;
  }
  // salts was built in the order of prepared_, so index i pairs each salt with its keys.
  for (std::size_t i = 0; i < keys.size(); ++i) prepared_[i].keys = keys[i];
}

// Looks for 256-bit keys first among those prepared, then in the shared memo, and otherwise
// derives them from the password here.
std::unique_ptr<ZipAesCipher> TZipEntryData::CipherOf(std::string_view salt, std::uint8_t strength) {
  if (strength == ZipAesCipher::kStrength256) {
    const auto prepared = std::find_if(prepared_.begin(), prepared_.end(),
                                       [salt](const PreparedKeys& keys) { return keys.salt == salt; });
    if (prepared != prepared_.end()) {
      auto cipher = std::make_unique<ZipAesCipher>(prepared->keys, strength);
      // Each prepared key serves one entry; a second entry with the same salt goes on to the memo
      // or a new derivation.
      prepared_.erase(prepared);
      return cipher;
    }
    if (knownKeys_ != nullptr) {
      if (const auto known = knownKeys_->Recall(salt)) return std::make_unique<ZipAesCipher>(*known, strength);
    }
  }
  return std::make_unique<ZipAesCipher>(password_, salt, strength);
}

TZipDataFault TZipEntryData::StartDecrypting(const TZipHeaderInfo& entry, const TAesExtra& aes) {
  // Data smaller than the cipher's overhead cannot hold its salt, verifier and MAC.
  if (entry.CompressedSize < ZipAesCipher::Overhead(aes.Strength)) return TZipDataFault::Damaged;
  std::string salt(ZipAesCipher::SaltSize(aes.Strength), '\0');
  std::array<char, ZipAesCipher::kVerifierSize> verifier{};
  // SeekData left the input right after the local header, where the salt begins.
  if (!input_.ReadAcross(salt.data(), salt.size()) || !input_.ReadAcross(verifier.data(), verifier.size())) {
    return TZipDataFault::CutShort;
  }
  cipher_ = CipherOf(salt, aes.Strength);
  // A verifier that differs means the password is wrong, found before any data is decrypted.
  if (cipher_->Verifier() != std::string_view(verifier.data(), verifier.size())) {
    cipher_.reset();
    return TZipDataFault::WrongPassword;
  }
  // What remains between the verifier and the MAC; ReadCompressed and MacMatches count it down.
  compressedLeft_ = entry.CompressedSize - ZipAesCipher::Overhead(aes.Strength);
  return TZipDataFault::None;
}

TZipDataCheck TZipEntryData::ReadPlain(const TZipHeaderInfo& entry, std::uint16_t method, bool hasCrc,
                                       const TZipDataOutput& output) {
  return method == kMethodStored ? ReadStored(entry, hasCrc, output) : ReadDeflated(entry, hasCrc, output);
}

bool TZipEntryData::MacMatches() {
  // Drains, through the cipher, whatever data the reader left, since the MAC follows the last of
  // it.
  while (compressedLeft_ > 0) {
    if (ReadCompressed() == 0) return false;
  }
  std::array<char, ZipAesCipher::kMacSize> stored{};
  if (!input_.ReadAcross(stored.data(), stored.size())) return false;
  const std::string computed = cipher_->Mac();
  return SameInConstantTime(computed.data(), stored.data(), stored.size());
}

TZipDataCheck TZipEntryData::SeekData(const TZipHeaderInfo& entry) {
  // A start volume past the last one can hold no local header.
  if (entry.DiskNumberStart > input_.LastDisk()) return Fault(TZipDataFault::NoLocalHeader);
  // The volume is reopened only when the entry starts on another one, so entries in a row on one
  // volume share the open file.
  if (!opened_ || input_.Disk() != entry.DiskNumberStart) {
    input_.Open(entry.DiskNumberStart);
    opened_ = true;
  }
  std::array<unsigned char, kLocalHeaderSize> fixed{};
  TZipHeaderInfo local;
  VariableLengths lengths;
  // ReadAcross lets a header run on into the next volume.
  if (!input_.Seek(entry.LocalHeaderOffset) || !input_.ReadAcross(fixed.data(), fixed.size()) ||
      !DecodeLocalHeader(fixed.data(), local, lengths)) {
    return Fault(TZipDataFault::NoLocalHeader);
  }
  local.StoredName.resize(lengths.name);
  std::string extra(lengths.extra, '\0');
  if (!input_.ReadAcross(local.StoredName.data(), local.StoredName.size()) ||
      !input_.ReadAcross(extra.data(), extra.size())) {
    return Fault(TZipDataFault::CutShort);
  }
  // Values the extra field carries are applied before the comparison.
  ApplyExtraField(extra, local);
  if (std::string difference = LocalHeaderDifference(local, entry); !difference.empty()) {
    return Fault(TZipDataFault::LocalHeaderDiffers, std::move(difference));
  }
  // Success leaves the input at the entry's data, or at the salt of an AES entry.
  return {};
}

std::size_t TZipEntryData::ReadCompressed() {
  // Callers come only with compressedLeft_ above 0, so a return of 0 means the read failed.
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(compressedLeft_, compressed_.size()));
  if (!input_.ReadAcross(compressed_.data(), size)) return 0;
  if (cipher_) cipher_->Decrypt(compressed_.data(), size);
  compressedLeft_ -= size;
  return size;
}

TZipDataCheck TZipEntryData::ReadStored(const TZipHeaderInfo& entry, bool hasCrc, const TZipDataOutput& output) {
  TZipDataCheck check;
  while (compressedLeft_ > 0) {
    const std::size_t size = ReadCompressed();
    // A failed read discards the counts so far.
    if (size == 0) return Fault(TZipDataFault::CutShort);
    if (!Deliver(entry, compressed_.data(), size, hasCrc, output, check)) return check;
  }
  return Verified(entry, hasCrc, check);
}

TZipDataCheck TZipEntryData::ReadDeflated(const TZipHeaderInfo& entry, bool hasCrc, const TZipDataOutput& output) {
  TZipDataCheck check;
  if (!inflater_) inflater_ = std::make_unique<InflateStream>();
  z_stream& stream = inflater_->Reset();
  for (;;) {
    // New input is read only once inflate has used up the last piece.
    if (stream.avail_in == 0 && compressedLeft_ > 0) {
      const std::size_t size = ReadCompressed();
      if (size == 0) return Fault(TZipDataFault::CutShort);
      stream.next_in = reinterpret_cast<Bytef*>(compressed_.data());
      stream.avail_in = static_cast<uInt>(size);
    }
    stream.next_out = reinterpret_cast<Bytef*>(uncompressed_.data());
    stream.avail_out = static_cast<uInt>(uncompressed_.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = uncompressed_.size() - stream.avail_out;
    // Delivered before the result is looked at, so the output of the final call still counts.
    if (!Deliver(entry, uncompressed_.data(), produced, hasCrc, output, check)) return check;
    if (result == Z_STREAM_END) return Verified(entry, hasCrc, check);
    // Z_BUF_ERROR with nothing left to read means the stream ends before its final block; with
    // input still to come, the loop reads more.
    if (result == Z_BUF_ERROR && stream.avail_in == 0 && compressedLeft_ == 0) {
      check.Fault = TZipDataFault::Damaged;
      check.Detail = "it ends before its last block";
      return check;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) {
      check.Fault = TZipDataFault::Damaged;
      if (stream.msg != nullptr) check.Detail = stream.msg;
      return check;
    }
  }
}
