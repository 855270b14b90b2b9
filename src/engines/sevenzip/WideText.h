#pragma once

#include <string>
#include <string_view>

#include "engines/sevenzip/LibraryInterfaces.h"

// The library keeps text as UTF-16 code units, one in each 32-bit wchar_t
// (a character above U+FFFF is a surrogate pair); the rest of the program
// speaks UTF-8. Written here because the engines do not link Qt and the
// standard converters are deprecated.
namespace lib7z {

// A Linux name need not be UTF-8. As 7-Zip itself does on Linux, each byte
// that is not part of a valid sequence travels as U+EF00 plus the byte, so
// 7-Zip's tools extract the name's own bytes. Read back, such bytes make a
// name that is read as an archive name that is not UTF-8 (ArchiveNameToUtf8).
std::wstring ToLibraryText(std::string_view utf8);
std::string FromLibraryText(std::wstring_view units);
// The bytes a name stands for: UTF-8, with the escaped bytes as they were.
std::string FromLibraryTextBytes(std::wstring_view units);

// Strings in the library's allocation scheme (a byte-length prefix before the
// characters, all from malloc): whoever receives one frees it.
BSTR AllocateBstr(std::string_view utf8);
void FreeBstr(BSTR text);
std::string BstrToUtf8(const wchar_t* text);
std::string BstrToBytes(const wchar_t* text);

}  // namespace lib7z
