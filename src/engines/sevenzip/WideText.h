#pragma once

#include <string>
#include <string_view>

#include "engines/sevenzip/LibraryInterfaces.h"

// The library keeps text as UTF-16 code units, one in each 32-bit wchar_t
// (a character above U+FFFF is a surrogate pair); the rest of the program
// speaks UTF-8. Written here because the engines do not link Qt and the
// standard converters are deprecated.
namespace lib7z {

// A name that is not valid UTF-8 is taken as Windows-1251, as every other
// text of the program is, so it still reaches the archive readable.
std::wstring ToLibraryText(std::string_view utf8);
std::string FromLibraryText(std::wstring_view units);

// Strings in the library's allocation scheme (a byte-length prefix before the
// characters, all from malloc): whoever receives one frees it.
BSTR AllocateBstr(std::string_view utf8);
void FreeBstr(BSTR text);
std::string BstrToUtf8(const wchar_t* text);

}  // namespace lib7z
