/*
 * Mirrors by hand the binary interface through which the program and the 7-Zip library call each
 * other: result codes, identifiers, tagged property values, property and result numbers, and
 * abstract interfaces whose pure virtual methods fill vtable slots in declaration order. Each
 * interface but IUnknown extends one parent, so its own slots follow the parent's, and each
 * carries its identifier as kIid. Objects cross the boundary as raw interface pointers counted
 * with AddRef and Release. Every method is noexcept, since an exception leaving one ends the
 * program instead of crossing into the library. The library's exports, typed at the end, create
 * its objects from a class and an interface identifier.
 */
#pragma once

#include <cstdint>
#include <cstring>

// The binary interface of the 7-Zip plug-in library (7z.so) on Linux x86-64,
// for modules whose IUnknown has no virtual destructor (the library reports
// this through GetModuleProp). Every method keeps its slot: never reorder them.
namespace lib7z {

using HRESULT = std::int32_t;
using PROPID = std::uint32_t;
using VARTYPE = std::uint16_t;
using BSTR = wchar_t*;

// Success codes are zero or positive; S_FALSE is a success that answers no.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// Failure codes have the top bit set, so each is negative as a 32-bit signed value.
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// How the library wraps an errno value.
constexpr HRESULT HResultFromErrno(int error) {
  // Only the low 16 bits of errno are kept: ENOENT (2) becomes 0x88000002.
  return static_cast<HRESULT>(0x88000000u | (static_cast<std::uint32_t>(error) & 0xFFFFu));
}

// 16 bytes with no padding (4 + 2 + 2 + 8), so the byte comparison below sees the whole
// identifier.
struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every identifier of the library is {23170F69-40C1-278A-0000-00GG00SS0000}.
constexpr GUID LibraryIid(std::uint8_t group, std::uint8_t sub) {
  // Example: LibraryIid(0x03, 0x01) puts 0x03 in Data4[3] and 0x01 in Data4[5], with the other
  // bytes fixed.
  return {0x23170F69, 0x40C1, 0x278A, {0, 0, 0, group, 0, sub, 0, 0}};
}

// A class identifier, the kind CreateObjectFunction takes as classId; its Data4 does not follow
// the LibraryIid pattern.
constexpr GUID kClsid7zHandler = {0x23170F69, 0x40C1, 0x278A, {0x10, 0, 0, 0x01, 0x10, 0x07, 0, 0}};

// One 64-bit tick count split into halves, low half first.
struct FILETIME {
  std::uint32_t dwLowDateTime;
  std::uint32_t dwHighDateTime;
};

// The tag in PROPVARIANT::vt that says which union member holds the value; VT_EMPTY means none.
enum VarType : VARTYPE {
  VT_EMPTY = 0,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_UI4 = 19,
  VT_UI8 = 21,
  VT_FILETIME = 64,
};

// A true boolVal has all 16 bits set, as COM booleans do.
constexpr std::int16_t VARIANT_TRUE = -1;
constexpr std::int16_t VARIANT_FALSE = 0;

// An 8-byte header of the type tag and three unused words, then an 8-byte union read according to
// vt.
struct PROPVARIANT {
  VARTYPE vt;
  std::uint16_t wReserved1;
  std::uint16_t wReserved2;
  std::uint16_t wReserved3;
  union {
    std::int16_t boolVal;
    std::uint32_t ulVal;
    std::uint64_t uhVal;
    FILETIME filetime;
    BSTR bstrVal;
  };
};
// Holds on x86-64, where BSTR is an 8-byte pointer; a different size would shift every value the
// library reads.
static_assert(sizeof(PROPVARIANT) == 16);

// The numbers are the library's own: GetProperty and GetArchiveProperty are asked by these, so a
// wrong number reads another property.
enum PropertyId : PROPID {
  kpidPath = 3,
  kpidIsDir = 6,
  kpidSize = 7,
  kpidPackSize = 8,
  kpidAttrib = 9,
  kpidMTime = 12,
  kpidEncrypted = 15,
  kpidCRC = 19,
  kpidIsAnti = 21,
  kpidMethod = 22,
  // Of the archive as a whole, after Open and after Extract.
  kpidError = 55,         // VT_BSTR
  kpidErrorFlags = 71,    // VT_UI4, the flags below
  kpidWarningFlags = 72,  // VT_UI4, the flags below
  kpidWarning = 73,       // VT_BSTR
};

// What kpidErrorFlags and kpidWarningFlags hold.
enum ArchiveFaultFlag : std::uint32_t {
  // Bits that may be set together in one value; test each with &.
  kFaultIsNotArchive = 1u << 0,
  kFaultHeadersError = 1u << 1,
  kFaultEncryptedHeadersError = 1u << 2,
  kFaultUnavailableStart = 1u << 3,
  kFaultUnconfirmedStart = 1u << 4,
  kFaultUnexpectedEnd = 1u << 5,
  kFaultDataAfterEnd = 1u << 6,
  kFaultUnsupportedMethod = 1u << 7,
  kFaultUnsupportedFeature = 1u << 8,
  kFaultDataError = 1u << 9,
  kFaultCrcError = 1u << 10,
};

// Interfaces are never deleted through a pointer to them; each object frees
// itself in Release.
struct IUnknown {
  // The standard COM identifier of IUnknown itself.
  static constexpr GUID kIid = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT QueryInterface(const GUID& iid, void** out) noexcept = 0;
  virtual std::uint32_t AddRef() noexcept = 0;
  virtual std::uint32_t Release() noexcept = 0;

 protected:
  // Protected and not virtual: deleting through an interface pointer does not compile, and no
  // destructor slot is added ahead of QueryInterface.
  ~IUnknown() = default;
};

struct ISequentialInStream : IUnknown {
  static constexpr GUID kIid = LibraryIid(0x03, 0x01);
  using Base = IUnknown;
  virtual HRESULT Read(void* data, std::uint32_t size, std::uint32_t* processed) noexcept = 0;

 protected:
  ~ISequentialInStream() = default;
};

struct ISequentialOutStream : IUnknown {
  static constexpr GUID kIid = LibraryIid(0x03, 0x02);
  using Base = IUnknown;
  virtual HRESULT Write(const void* data, std::uint32_t size, std::uint32_t* processed) noexcept = 0;

 protected:
  ~ISequentialOutStream() = default;
};

// Its Seek slot comes after the inherited Read.
struct IInStream : ISequentialInStream {
  static constexpr GUID kIid = LibraryIid(0x03, 0x03);
  using Base = ISequentialInStream;
  virtual HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) noexcept = 0;

 protected:
  ~IInStream() = default;
};

// Seek and SetSize follow Write; this Seek is a slot separate from IInStream's, as the two share
// no base but IUnknown.
struct IOutStream : ISequentialOutStream {
  static constexpr GUID kIid = LibraryIid(0x03, 0x04);
  using Base = ISequentialOutStream;
  virtual HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) noexcept = 0;
  virtual HRESULT SetSize(std::uint64_t newSize) noexcept = 0;

 protected:
  ~IOutStream() = default;
};

struct IStreamGetSize : IUnknown {
  static constexpr GUID kIid = LibraryIid(0x03, 0x06);
  using Base = IUnknown;
  virtual HRESULT GetSize(std::uint64_t* size) noexcept = 0;

 protected:
  ~IStreamGetSize() = default;
};

// The base of both the extract and update callbacks, so its two slots come before theirs.
struct IProgress : IUnknown {
  static constexpr GUID kIid = LibraryIid(0x00, 0x05);
  using Base = IUnknown;
  virtual HRESULT SetTotal(std::uint64_t total) noexcept = 0;
  virtual HRESULT SetCompleted(const std::uint64_t* completed) noexcept = 0;

 protected:
  ~IProgress() = default;
};

struct ICryptoGetTextPassword : IUnknown {
  static constexpr GUID kIid = LibraryIid(0x05, 0x10);
  using Base = IUnknown;
  virtual HRESULT CryptoGetTextPassword(BSTR* password) noexcept = 0;

 protected:
  ~ICryptoGetTextPassword() = default;
};

struct ICryptoGetTextPassword2 : IUnknown {
  static constexpr GUID kIid = LibraryIid(0x05, 0x11);
  using Base = IUnknown;
  // Unlike ICryptoGetTextPassword, the answer also tells whether a password is set at all.
  virtual HRESULT CryptoGetTextPassword2(std::int32_t* passwordIsDefined, BSTR* password) noexcept = 0;

 protected:
  ~ICryptoGetTextPassword2() = default;
};

struct ISetProperties : IUnknown {
  static constexpr GUID kIid = LibraryIid(0x06, 0x03);
  using Base = IUnknown;
  // Names and values are parallel arrays of count entries each.
  virtual HRESULT SetProperties(const wchar_t* const* names, const PROPVARIANT* values,
                                std::uint32_t count) noexcept = 0;

 protected:
  ~ISetProperties() = default;
};

struct IArchiveOpenCallback : IUnknown {
  static constexpr GUID kIid = LibraryIid(0x06, 0x10);
  using Base = IUnknown;
  virtual HRESULT SetTotal(const std::uint64_t* files, const std::uint64_t* bytes) noexcept = 0;
  virtual HRESULT SetCompleted(const std::uint64_t* files, const std::uint64_t* bytes) noexcept = 0;

 protected:
  ~IArchiveOpenCallback() = default;
};

// What Extract asks of an item (NExtract::NAskMode).
enum AskMode : std::int32_t { kAskExtract = 0, kAskTest = 1, kAskSkip = 2 };
// The library's verdict on an item (NExtract::NOperationResult).
enum OperationResult : std::int32_t {
  // Matched against the int32 arguments the extract callback receives; the numbers are fixed by
  // the library.
  kResultOk = 0,
  kResultUnsupportedMethod = 1,
  kResultDataError = 2,
  kResultCrcError = 3,
  kResultUnavailable = 4,
  kResultUnexpectedEnd = 5,
  kResultDataAfterEnd = 6,
  kResultIsNotArchive = 7,
  kResultHeadersError = 8,
  kResultWrongPassword = 9,
};

struct IArchiveExtractCallback : IProgress {
  static constexpr GUID kIid = LibraryIid(0x06, 0x20);
  using Base = IProgress;
  // askMode holds an AskMode value.
  virtual HRESULT GetStream(std::uint32_t index, ISequentialOutStream** stream, std::int32_t askMode) noexcept = 0;
  virtual HRESULT PrepareOperation(std::int32_t askMode) noexcept = 0;
  virtual HRESULT SetOperationResult(std::int32_t result) noexcept = 0;

 protected:
  ~IArchiveExtractCallback() = default;
};

struct IInArchive : IUnknown {
  static constexpr GUID kIid = LibraryIid(0x06, 0x60);
  using Base = IUnknown;
  virtual HRESULT Open(IInStream* stream, const std::uint64_t* maxCheckStartPosition,
                       IArchiveOpenCallback* callback) noexcept = 0;
  virtual HRESULT Close() noexcept = 0;
  virtual HRESULT GetNumberOfItems(std::uint32_t* count) noexcept = 0;
  virtual HRESULT GetProperty(std::uint32_t index, PROPID id, PROPVARIANT* value) noexcept = 0;
  // Flags such as testMode are int32, not bool, across this boundary.
  virtual HRESULT Extract(const std::uint32_t* indices, std::uint32_t count, std::int32_t testMode,
                          IArchiveExtractCallback* callback) noexcept = 0;
  virtual HRESULT GetArchiveProperty(PROPID id, PROPVARIANT* value) noexcept = 0;
  virtual HRESULT GetNumberOfProperties(std::uint32_t* count) noexcept = 0;
  virtual HRESULT GetPropertyInfo(std::uint32_t index, BSTR* name, PROPID* id, VARTYPE* type) noexcept = 0;
  virtual HRESULT GetNumberOfArchiveProperties(std::uint32_t* count) noexcept = 0;
  virtual HRESULT GetArchivePropertyInfo(std::uint32_t index, BSTR* name, PROPID* id,
                                         VARTYPE* type) noexcept = 0;

 protected:
  ~IInArchive() = default;
};

struct IArchiveUpdateCallback : IProgress {
  static constexpr GUID kIid = LibraryIid(0x06, 0x80);
  using Base = IProgress;
  // newData, newProperties and indexInArchive are filled by the callback for the item at index.
  virtual HRESULT GetUpdateItemInfo(std::uint32_t index, std::int32_t* newData, std::int32_t* newProperties,
                                    std::uint32_t* indexInArchive) noexcept = 0;
  virtual HRESULT GetProperty(std::uint32_t index, PROPID id, PROPVARIANT* value) noexcept = 0;
  virtual HRESULT GetStream(std::uint32_t index, ISequentialInStream** stream) noexcept = 0;
  virtual HRESULT SetOperationResult(std::int32_t result) noexcept = 0;

 protected:
  ~IArchiveUpdateCallback() = default;
};

struct IOutArchive : IUnknown {
  static constexpr GUID kIid = LibraryIid(0x06, 0xA0);
  using Base = IUnknown;
  // The archive goes to a sequential stream; the callback supplies count items by index.
  virtual HRESULT UpdateItems(ISequentialOutStream* stream, std::uint32_t count,
                              IArchiveUpdateCallback* callback) noexcept = 0;
  virtual HRESULT GetFileTimeType(std::uint32_t* type) noexcept = 0;

 protected:
  ~IOutArchive() = default;
};

// Exports of the library.
using CreateObjectFunction = HRESULT (*)(const GUID* classId, const GUID* iid, void** object);
using GetModulePropFunction = HRESULT (*)(PROPID id, PROPVARIANT* value);

}  // namespace lib7z
