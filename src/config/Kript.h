#pragma once

#include <optional>
#include <string>
#include <string_view>

// The stored form of the remote password: a keyed, reversible scrambling made
// of upper-case hexadecimal digits so that the password cannot be read at a
// glance. It is no cryptographic protection; the settings file is kept
// readable by its owner only for that.
class TKript {
 public:
  // The key used while Kod is empty.
  static constexpr std::string_view FallbackKod = "k7Rv2q";
  static constexpr std::string_view kUnallowedSymbol = "Unallowed symbol.";
  static constexpr std::string_view kPasswordTooLong = "The password is too long to be stored.";

  struct EncipherResult {
    std::optional<std::string> Stored;  // empty when the password was refused
    std::string Refusal;                // what to tell the user then
  };

  const std::string& Kod() const { return kod_; }
  void SetKod(std::string kod) { kod_ = std::move(kod); }

  // Letters, digits and ! # $ % & * . @ only; empty is allowed.
  static bool IsAllowedPassword(std::string_view password);

  // Refuses a password with another character, and one whose stored form
  // would not give it back (a sum of the transformation above 255).
  EncipherResult Encipher(std::string_view password) const;
  // A stored text that is not made of hexadecimal digits gives an empty password.
  std::string Decipher(std::string_view stored) const;

 private:
  std::string_view Key() const { return kod_.empty() ? FallbackKod : std::string_view(kod_); }

  std::string kod_;
};
