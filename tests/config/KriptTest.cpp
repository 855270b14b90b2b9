/*
 * Tests TKript, which turns a password into an uppercase hexadecimal stored form under a key and
 * reads it back. The tests check fixed stored forms that must match files of the Windows program.
 * They check a random round trip over the allowed characters for three keys, and the refusal of
 * other characters. They also check that the key decides the result and that a malformed stored
 * text reads back as an empty password.
 */
#include <gtest/gtest.h>

#include <random>

#include "config/Kript.h"

namespace {

// Only these characters may appear in a password; the random test draws from this set alone.
constexpr std::string_view kAllowed =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&*.@";

TKript WithKey(std::string key) {
  TKript kript;
  kript.SetKod(std::move(key));
  return kript;
}

// Accepts only the digits 0-9 and A-F; an empty string also passes.
bool IsUpperHex(const std::string& text) {
  return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

}  // namespace

TEST(Kript, MatchesTheStoredFormOfTheWindowsProgram) {
  // Worked out by hand from the transformation, so files written by the
  // Windows program keep their passwords.
  const TKript kript = WithKey("pelk07rd");
  // One character gives four hex digits, so "a" gives four and the eight-letter password gives 32.
  EXPECT_EQ(kript.Encipher("a").Stored, "A3AB");
  EXPECT_EQ(kript.Encipher("Pa55w.rd").Stored, "A1ABB1B47773BCADADB0ABB87588B2B7");
  EXPECT_EQ(kript.Decipher("A1ABB1B47773BCADADB0ABB87588B2B7"), "Pa55w.rd");
  EXPECT_EQ(kript.Encipher("").Stored, "");
  EXPECT_EQ(kript.Decipher(""), "");
}

TEST(Kript, RandomPasswordsAreRefusedOrComeBackExactly) {
  // A fixed seed makes every run draw the same passwords, so a failure can be repeated.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::size_t> pick(0, kAllowed.size() - 1);
  const struct {
    const char* name;
    TKript kript;
    // alwaysStoredUpTo is the longest length that must be stored for that key whatever its
    // letters; a refusal at that length or shorter fails the test.
    std::size_t alwaysStoredUpTo;
  } keys[] = {
      {"pelk07rd", WithKey("pelk07rd"), 19},
      {"another key", WithKey("Zx9!long-key#2"), 8},
      {"fallback", TKript(), 8},
  };
  for (const auto& key : keys) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (int round = 0; round < 40; ++round) {
        std::string password;
        for (std::size_t i = 0; i < length; ++i) password += kAllowed[pick(random)];
        const auto result = key.kript.Encipher(password);
        // A refused password must carry the too-long refusal and be longer than the key's bound;
        // nothing else may refuse an allowed password.
        if (!result.Stored) {
          EXPECT_EQ(result.Refusal, TKript::kPasswordTooLong) << key.name << " " << password;
          EXPECT_GT(length, key.alwaysStoredUpTo) << key.name << " " << password;
          continue;
        }
        // The stored text is four digits per character, for example 32 digits for 8 characters,
        // and it must read back exactly.
        EXPECT_EQ(result.Stored->size(), 4 * length);
        EXPECT_TRUE(IsUpperHex(*result.Stored)) << *result.Stored;
        EXPECT_EQ(key.kript.Decipher(*result.Stored), password) << key.name << " " << password;
      }
    }
  }
  // 40 letters z overflow the first pass with any of these keys.
  EXPECT_EQ(WithKey("pelk07rd").Encipher(std::string(40, 'z')).Refusal, TKript::kPasswordTooLong);
}

TEST(Kript, RefusesCharactersOutsideTheAllowedSet) {
  const TKript kript = WithKey("pelk07rd");
  // Each password holds one character outside kAllowed (a space, a dash, Cyrillic letters, a tab,
  // a quote, a comma or a caret), and each must be refused for that reason.
  for (const char* password : {"pass word", "pass-word", "парола", "tab\there", "quote\"", "a,b", "x^y"}) {
    const auto result = kript.Encipher(password);
    EXPECT_FALSE(result.Stored) << password;
    EXPECT_EQ(result.Refusal, TKript::kUnallowedSymbol) << password;
  }
  EXPECT_TRUE(kript.Encipher("!#$%&*.@").Stored);
}

TEST(Kript, KeyDecidesTheStoredForm) {
  const TKript first = WithKey("pelk07rd");
  const TKript second = WithKey("other1");
  EXPECT_NE(first.Encipher("secret").Stored, second.Encipher("secret").Stored);
  EXPECT_NE(second.Decipher(*first.Encipher("secret").Stored), "secret");

  // A TKript with no key behaves like one given FallbackKod, which is six characters long.
  const TKript empty;
  const TKript fallback = WithKey(std::string(TKript::FallbackKod));
  EXPECT_EQ(TKript::FallbackKod.size(), 6u);
  EXPECT_EQ(empty.Encipher("secret").Stored, fallback.Encipher("secret").Stored);
  EXPECT_EQ(empty.Decipher(*empty.Encipher("secret").Stored), "secret");
}

TEST(Kript, StoredTextThatIsNotHexadecimalGivesAnEmptyPassword) {
  const TKript kript = WithKey("pelk07rd");
  // None of these is plain hex text: they hold letters past F, signs or a leading space, and each
  // reads back as an empty password rather than a partial one.
  for (const char* stored : {"ZZZZ", "12G4", "A3A-", "-1AB", " A3AB"}) EXPECT_EQ(kript.Decipher(stored), "") << stored;
  // A last single digit is a group of its own; reading it must not fail.
  EXPECT_NO_THROW(kript.Decipher("A3A"));
}
