/*
 * Checks that a new store reports no language and the default cipher key, and that values written
 * through one store instance are read back by a second one.
 */
#include <gtest/gtest.h>

#include "config/StoreValues.h"

TEST(StoreValues, LanguageIsNoneUntilChosenAndCipherKeyHasItsDefault) {
  platform::TMyRegFile store;
  EXPECT_EQ(ReadLanguage(store), std::nullopt);
  EXPECT_EQ(ReadCipherKey(store), "pelk07rd");
  ASSERT_TRUE(WriteLanguage(store, "ENG"));
  ASSERT_TRUE(store.WriteString("", "CipherKey", "other1"));
  const platform::TMyRegFile again;
  EXPECT_EQ(ReadLanguage(again), std::optional<std::string>("ENG"));
  EXPECT_EQ(ReadCipherKey(again), "other1");
}
