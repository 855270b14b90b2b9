/*
 * Checks MatchesZipMask against a table of names and masks, and MatchesZipMaskList on full paths
 * against several masks.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "engines/zip/ZipMasks.h"

namespace {

struct MaskCase {
  const char* name;
  const char* mask;
  bool matches;
};

void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name << " ~ " << c.mask; }

class ZipMaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(ZipMaskTest, MatchesAsTheMaskLanguageSays) {
  const MaskCase c = GetParam();
  EXPECT_EQ(MatchesZipMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

// The cases require that case is ignored in Cyrillic too, ? takes one character even when it is
// several UTF-8 bytes, <...> is a set that ! or ^ negates, a < left unclosed is literal, an empty
// mask matches nothing, and the whole name must be covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipMaskTest,
    testing::Values(MaskCase{"a.zip", "*.zip", true}, MaskCase{"A.ZIP", "*.zip", true},
                    MaskCase{"a.zip.bak", "*.zip", false}, MaskCase{"", "*", true}, MaskCase{"x", "", false},
                    MaskCase{"ab", "a?", true}, MaskCase{"a", "a?", false}, MaskCase{"ж.txt", "?.txt", true},
                    MaskCase{"ПРИМЕР.TXT", "пример.*", true}, MaskCase{"file7.log", "file<0-9>.log", true},
                    MaskCase{"filex.log", "file<0-9>.log", false}, MaskCase{"filex.log", "file<!0-9>.log", true},
                    MaskCase{"file7.log", "file<^0-9>.log", false}, MaskCase{"b", "<abc>", true},
                    MaskCase{"<a", "<a", true}, MaskCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
                    MaskCase{"mississippi", "*sip*", true}));

// A mask holding / is matched against the whole path; one without it is matched against the file
// name alone; an empty list matches nothing.
TEST(ZipMaskListTest, MaskWithAFolderMatchesTheWholePathOthersTheFileName) {
  const std::vector<std::string> masks = {"*/cache/*", "*.tmp"};
  EXPECT_TRUE(MatchesZipMaskList("/home/u/cache/x.dat", masks));
  EXPECT_TRUE(MatchesZipMaskList("/home/u/x.TMP", masks));
  EXPECT_FALSE(MatchesZipMaskList("/home/u/tmp/x.dat", masks));
  EXPECT_FALSE(MatchesZipMaskList("/home/u/x.dat", {}));
}

}  // namespace
