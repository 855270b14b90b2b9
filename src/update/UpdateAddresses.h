#pragma once

#include <string>
#include <string_view>

// The addresses the update check asks.
namespace update {

// The part of the information address that names the product, for the
// automatic check and the window alike (a renamed executable is the same
// product): the application title without spaces, in lower case, with
// "/webupdate.txt" when it holds no "/".
std::string ProductKeyFromTitle(std::string_view title);

// A server as the status line names it: the base address's host part, from
// after "://" up to the next "/".
std::string ServerDisplayName(std::string_view baseAddress);

// A download address holding "f.php" as the end of its path gets
// "inf=<hex of "@@" version "@@@">&" at the start of its query, so the server
// learns which version asks; any other address is returned unchanged.
std::string WithInstalledVersion(std::string_view downloadAddress, std::string_view installedVersion);

}  // namespace update
