#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/RegFile.h"

// Values kept directly under the per-user store's key.

// The code of the user-interface language; nothing when none was chosen.
std::optional<std::string> ReadLanguage(const platform::TMyRegFile& store);
bool WriteLanguage(platform::TMyRegFile& store, std::string_view code);

// The key of the stored-password cipher. It is a setting so that it is not
// only built in; its default is the key every stored file so far was made with.
std::string ReadCipherKey(const platform::TMyRegFile& store);
