/*
 * Reads and writes two values at the root of a store: the interface language and the cipher key.
 */
#include "config/StoreValues.h"

namespace {

constexpr std::string_view kLanguage = "Language";
constexpr std::string_view kCipherKey = "CipherKey";
constexpr std::string_view kDefaultCipherKey = "pelk07rd";

}  // namespace

std::optional<std::string> ReadLanguage(const platform::TMyRegFile& store) {
  // An absent value gives nullopt, which stays distinct from a stored empty code.
  if (!store.ValueExists("", kLanguage)) return std::nullopt;
  return store.ReadString("", kLanguage, "");
}

bool WriteLanguage(platform::TMyRegFile& store, std::string_view code) { return store.WriteString("", kLanguage, code); }

std::string ReadCipherKey(const platform::TMyRegFile& store) {
  // A store without this value gives a fixed built-in key.
  return store.ReadString("", kCipherKey, kDefaultCipherKey);
}
