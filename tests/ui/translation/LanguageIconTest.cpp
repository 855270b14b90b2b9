/*
 * Checks that base64 bitmap data decodes to a 16 by 16 image with white made transparent, and that
 * malformed or empty input yields a null image.
 */
#include <gtest/gtest.h>

#include "support/TestApplication.h"
#include "ui/translation/LanguageIcon.h"

TEST(LanguageIcon, DecodesAWindowsBitmapToSixteenPixelsWithWhiteTransparent) {
  TestApplication();
  // 2 x 1: one white and one red pixel.
  const QImage flag =
      DecodeLanguageIcon("Qk0+AAAAAAAAADYAAAAoAAAAAgAAAAEAAAABABgAAAAAAAgAAAATCwAAEwsAAAAAAAAAAAAA////AAD/AAA=");
  ASSERT_FALSE(flag.isNull());
  EXPECT_EQ(flag.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(flag.pixel(0, 0)), 0);
  EXPECT_EQ(flag.pixel(15, 0), qRgb(255, 0, 0));
  EXPECT_TRUE(DecodeLanguageIcon("not base64!").isNull());
  EXPECT_TRUE(DecodeLanguageIcon("").isNull());
}
