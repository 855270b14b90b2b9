#include "config/Kript.h"

#include <algorithm>
#include <charconv>

namespace {

unsigned Code(char c) { return static_cast<unsigned char>(c); }

// One pass: each character becomes two hexadecimal digits of its position,
// its code and the key's code added up. Empty when a sum needs a third digit,
// which the reverse pass could not read back.
std::optional<std::string> HexPass(std::string_view text, std::string_view key) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned sum = static_cast<unsigned>(i + 1) + Code(text[i]) + Code(key[i % key.size()]);
    if (sum > 255) return std::nullopt;
    result += kDigits[sum >> 4];
    result += kDigits[sum & 0x0F];
  }
  return result;
}

// The reverse pass over groups of two digits (a last single digit is a group
// of its own). Empty when a group is not hexadecimal.
std::optional<std::string> UnhexPass(std::string_view text, std::string_view key) {
  std::string result;
  for (std::size_t start = 0, group = 1; start < text.size(); start += 2, ++group) {
    const std::string_view digits = text.substr(start, 2);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    const unsigned keyCode = Code(key[(group - 1) % key.size()]);
    result += static_cast<char>((value - keyCode - group) & 0xFF);
  }
  return result;
}

bool IsAllowedCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&*.@").find(c) != std::string_view::npos;
}

}  // namespace

bool TKript::IsAllowedPassword(std::string_view password) {
  return std::all_of(password.begin(), password.end(), IsAllowedCharacter);
}

TKript::EncipherResult TKript::Encipher(std::string_view password) const {
  if (!IsAllowedPassword(password)) return {std::nullopt, std::string(kUnallowedSymbol)};
  auto firstPass = HexPass(password, Key());
  if (!firstPass) return {std::nullopt, std::string(kPasswordTooLong)};
  std::reverse(firstPass->begin(), firstPass->end());
  auto stored = HexPass(*firstPass, Key());
  if (!stored) return {std::nullopt, std::string(kPasswordTooLong)};
  return {std::move(stored), {}};
}

std::string TKript::Decipher(std::string_view stored) const {
  auto firstPass = UnhexPass(stored, Key());
  if (!firstPass) return {};
  std::reverse(firstPass->begin(), firstPass->end());
  return UnhexPass(*firstPass, Key()).value_or(std::string());
}
