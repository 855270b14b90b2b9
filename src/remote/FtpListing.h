#pragma once

#include <optional>
#include <string_view>

#include "platform/DateTime.h"
#include "remote/RemoteItem.h"

// One line of a detailed FTP listing, in the style of Unix "ls -l" or of
// MS-DOS servers; empty for a line that is neither ("total 12"). A Unix date
// without a year is taken as the last such date not after now (a day of
// clock difference allowed).
std::optional<TRemoteItem> ParseFtpListLine(std::string_view line, TDateTime now);
