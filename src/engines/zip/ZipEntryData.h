#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engines/zip/ZipRecords.h"
#include "engines/zip/ZipAesCipher.h"
#include "engines/zip/ZipAesKeyMemo.h"
#include "engines/zip/ZipVolumeInput.h"

// Why an entry's data did not come back whole.
enum class TZipDataFault {
  None,
  NoPassword,         // encrypted, and no password was given
  UnsupportedEncryption, // encrypted otherwise than with AES
  WrongPassword,      // its password verifier does not match the password
  Unauthentic,        // the MAC of its encrypted data does not match
  UnsupportedMethod,  // neither stored nor deflated
  Unreadable,         // its volume is missing or cannot be read
  NoLocalHeader,      // nothing valid where the directory puts it
  LocalHeaderDiffers, // its local header says otherwise than the directory
  CutShort,           // the archive ends inside the entry's data
  Damaged,            // the deflate stream is broken
  SizeMismatch,       // it gives more or fewer bytes than the directory says
  CrcMismatch,
  Stopped,            // the output asked to stop
};

// What reading an entry's data found.
struct TZipDataCheck {
  TZipDataFault Fault = TZipDataFault::None;
  std::uint64_t Produced = 0;  // bytes handed to the output
  std::uint32_t Crc32 = 0;     // of those bytes
  std::string Detail;          // the system's or zlib's words, where there are some
};

// English, like the engine's other messages; empty for None.
std::string DescribeZipDataFault(const TZipDataCheck& check, const TZipHeaderInfo& entry);

// Takes a piece of an entry's uncompressed bytes; false stops the reading.
using TZipDataOutput = std::function<bool(const char* data, std::size_t size)>;

// Reads the data of the entries of one archive (the last volume of a set and
// the volumes before it): decrypted when AES-encrypted, inflated with zlib or
// copied when stored, checked against the directory's sizes and CRC-32 (and
// the MAC of encrypted data), and each local header against its directory
// entry (a reader that lost the directory goes by them). Never hands out more
// bytes than the directory announces, so a forged entry cannot fill a disk.
// Each reader has files of its own: several may read one archive at the same
// time.
class TZipEntryData {
 public:
  // password (the caller's, kept while the reader lives) decrypts; empty
  // when none was given. knownKeys, not null, holds keys already derived
  // under it (the caller's too).
  TZipEntryData(const std::string& archivePath, std::uint32_t lastDisk, std::string_view password = {},
                const ZipAesKeyMemo* knownKeys = nullptr);
  ~TZipEntryData();
  TZipEntryData(const TZipEntryData&) = delete;
  TZipEntryData& operator=(const TZipEntryData&) = delete;

  TZipDataCheck Read(const TZipHeaderInfo& entry, const TZipDataOutput& output);
  // Whether the password matches the verifier of an AES-encrypted entry,
  // which reads only its local header and salt; a fault other than
  // WrongPassword when that cannot be told.
  TZipDataFault CheckPassword(const TZipHeaderInfo& entry);
  // Derives side by side the keys of the AES-256 entries among these, to be
  // read next (see ZipAesCipher::EntriesDerivedAtOnce); an entry that cannot
  // be read for it is left to Read, which says what is wrong with it.
  void PrepareKeys(std::span<const TZipHeaderInfo> entries);

 private:
  class InflateStream;

  struct PreparedKeys {
    std::string salt;
    ZipAesCipher::DerivedKeys keys;
  };
  // The cipher of a salt from the prepared or known keys, or derived now.
  std::unique_ptr<ZipAesCipher> CipherOf(std::string_view salt, std::uint8_t strength);
  // An encrypted entry's cipher from its salt, once its verifier matches;
  // the input is then at its encrypted data.
  TZipDataFault StartDecrypting(const TZipHeaderInfo& entry, const zipformat::TAesExtra& aes);
  // The data as it was before encryption, read from where the input stands;
  // the CRC is checked when the entry has one.
  TZipDataCheck ReadPlain(const TZipHeaderInfo& entry, std::uint16_t method, bool hasCrc,
                          const TZipDataOutput& output);
  // Reads the rest of the encrypted data into the MAC, and compares the MAC
  // that follows it.
  bool MacMatches();
  TZipDataCheck ReadStored(const TZipHeaderInfo& entry, bool hasCrc, const TZipDataOutput& output);
  TZipDataCheck ReadDeflated(const TZipHeaderInfo& entry, bool hasCrc, const TZipDataOutput& output);
  // Positions the input at the entry's data, after checking the local header
  // there against the directory's entry; a fault when it is missing or differs.
  TZipDataCheck SeekData(const TZipHeaderInfo& entry);
  // The next piece of compressed data, decrypted where the entry is
  // encrypted; at most compressedLeft_ bytes, 0 at a fault.
  std::size_t ReadCompressed();

  ZipVolumeInput input_;
  std::string_view password_;
  const ZipAesKeyMemo* knownKeys_;
  std::unique_ptr<ZipAesCipher> cipher_;  // of the encrypted entry being read
  std::vector<PreparedKeys> prepared_;
  std::uint64_t compressedLeft_ = 0;      // of the entry being read
  bool opened_ = false;
  std::vector<char> compressed_;
  std::vector<char> uncompressed_;
  // Reset for every entry: starting zlib anew for each of many small entries
  // cost more than inflating them.
  std::unique_ptr<InflateStream> inflater_;
};
