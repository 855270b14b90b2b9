#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "runs/RunLogFormat.h"
#include "runs/SpaceNeeds.h"
#include "support/TempDir.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

constexpr std::int64_t kMB = 1048576;

// Archives of the given sizes in MB, oldest first, each with a complete log;
// the files are sparse, so large sizes cost nothing.
class SpaceNeedsTest : public ::testing::Test {
 protected:
  void MakeArchives(const std::vector<double>& sizesInMB) {
    for (std::size_t i = 0; i < sizesInMB.size(); ++i) {
      const std::string base = dir / ("Data0" + std::to_string(i + 1));
      const TDateTime written = platform::EncodeDateTime({2026, 3, 1 + static_cast<int>(i), 8, 0, 0, 0});
      WriteFile(base + ".zip", "");
      EXPECT_EQ(truncate((base + ".zip").c_str(), static_cast<off_t>(sizesInMB[i] * kMB)), 0);
      platform::SetLastWriteTime(base + ".zip", written);
      WriteFile(base + ".log", LogBeginLine(written) + "\r\n" + LogEndLine(written) + "\r\n");
    }
    catalogue.RescanCatalogue(dir.Path());
    settings.ArchiveFolder = dir.Path();
  }
  TSpaceNeeds Compute(std::optional<std::int64_t> free) {
    return ComputeSpaceNeeds(catalogue, settings, [free](const std::string&) { return free; });
  }

  TempDir dir;
  TCatalogue catalogue;
  ArchiverSettings settings;
  const TMessageTable infoText = BuiltInInfoText();
  const TMessageTable runText = BuiltInRunText();
  const TFixedLocaleFormat locale;
};

TEST_F(SpaceNeedsTest, LargestOfTheThreeNewestPlusGrowth) {
  MakeArchives({50, 10, 12, 11});
  settings.SpaceAllowanceMB = 0;
  struct Case {
    int unit;
    int value;
    std::int64_t needed;
  };
  const Case cases[] = {
      {kGrowthPercent, 2, static_cast<std::int64_t>(std::nearbyint(12 * kMB * 1.02))},
      {kGrowthBytes, 7, 12 * kMB + 7},
      {kGrowthKB, 3, 12 * kMB + 3 * 1024},
      {kGrowthMB, 4, 16 * kMB},
      {9, 50, 18 * kMB},  // an unknown unit counts as percent
  };
  for (const auto& c : cases) {
    settings.GrowthUnit = c.unit;
    settings.GrowthValue = c.value;
    const TSpaceNeeds needs = Compute(1000 * kMB);
    EXPECT_EQ(needs.NeededBytes, c.needed) << c.unit;
    EXPECT_TRUE(needs.Sufficient);
    EXPECT_TRUE(needs.ToDelete.empty());
  }
  // Half a byte rounds to the even neighbour.
  settings.GrowthUnit = kGrowthPercent;
  settings.GrowthValue = 50;
  TCatalogue none;
  EXPECT_EQ(ComputeSpaceNeeds(none, settings, [](const std::string&) { return std::int64_t{1}; }).NeededBytes, 0);
}

TEST_F(SpaceNeedsTest, AllowanceDeletesTheOldestUntilTheNextArchiveFits) {
  MakeArchives({40, 20, 30, 5});  // 95 MB in all
  settings.SpaceAllowanceMB = 100;
  settings.GrowthUnit = kGrowthMB;
  settings.GrowthValue = 0;  // needed: 30 MB; available: 5 MB
  const TSpaceNeeds needs = Compute(5000 * kMB);
  EXPECT_EQ(needs.NeededBytes, 30 * kMB);
  EXPECT_EQ(needs.ToDelete, (std::vector<std::string>{dir / "Data01.zip"}));  // 5 + 40 > 30
  EXPECT_TRUE(needs.Sufficient);

  const TDeletionNotice notice = DescribeDeletions(needs, infoText, runText);
  EXPECT_EQ(notice.Heading, "Ще бъде изтрит:");
  EXPECT_EQ(notice.Text, "Data01.zip ");
  EXPECT_TRUE(notice.Visible);

  settings.SpaceAllowanceMB = 60;  // available -35 MB: three must go
  const TSpaceNeeds more = Compute(5000 * kMB);
  EXPECT_EQ(more.ToDelete.size(), 3u);
  EXPECT_EQ(DescribeDeletions(more, infoText, runText).Heading, "Ще бъдат изтрити:");
  EXPECT_EQ(DescribeDeletions(more, infoText, runText).Text, "Data01.zip Data02.zip Data03.zip ");

  // The disk is the limit: even deleting all it may is not enough, so
  // nothing is deleted for a run that would fail all the same.
  settings.SpaceAllowanceMB = 0;
  settings.GrowthValue = 100;  // needed: 130 MB
  const TSpaceNeeds full = Compute(1 * kMB);
  EXPECT_TRUE(full.ToDelete.empty());
  EXPECT_FALSE(full.Sufficient);
  EXPECT_EQ(DescribeDeletions(full, infoText, runText).Text, "НЯМА ДОСТАТЪЧНО СВОБОДНО МЯСТО!");
  // With the allowance short but the disk able to take it, the oldest go.
  settings.SpaceAllowanceMB = 100;
  EXPECT_EQ(Compute(200 * kMB).ToDelete.size(), 3u);
}

// A run that made no archive counts with the room it needed, but no more than
// the sources hold now; they are measured only when that need is the larger.
TEST_F(SpaceNeedsTest, ANeedOfAFailedRunCountsNoMoreThanTheSourcesHoldNow) {
  MakeArchives({10, 12});
  const TDateTime later = platform::EncodeDateTime({2026, 3, 9, 8, 0, 0, 0});
  WriteFile(dir / "Data03.log", LogBeginLine(later) + "\r\n" + LogNeedLine(50 * kMB) + "\r\n\r\nFound 1 errors!\r\n" +
                                    LogEndLine(later) + "\r\n");
  catalogue.RescanCatalogue(dir.Path());
  settings.SpaceAllowanceMB = 0;
  settings.GrowthUnit = kGrowthBytes;
  settings.GrowthValue = 0;
  int measured = 0;
  const auto needed = [&](std::optional<std::int64_t> sources) {
    SourceBytesQuery query;
    if (sources) query = [&measured, sources] { return ++measured, *sources; };
    return ComputeSpaceNeeds(catalogue, settings, [](const std::string&) { return 5000 * kMB; }, query).NeededBytes;
  };
  EXPECT_EQ(needed(std::nullopt), 50 * kMB);
  EXPECT_EQ(needed(30 * kMB), 30 * kMB);
  EXPECT_EQ(needed(1 * kMB), 12 * kMB);
  EXPECT_EQ(measured, 2);
  WriteFile(dir / "Data03.log", LogBeginLine(later) + "\r\n" + LogNeedLine(5 * kMB) + "\r\n\r\nFound 1 errors!\r\n" +
                                    LogEndLine(later) + "\r\n");
  catalogue.RescanCatalogue(dir.Path());
  EXPECT_EQ(needed(1 * kMB), 12 * kMB);
  EXPECT_EQ(measured, 2);
}

TEST_F(SpaceNeedsTest, ExactFitIsNotEnough) {
  MakeArchives({10, 10});
  settings.SpaceAllowanceMB = 0;
  settings.GrowthUnit = kGrowthBytes;
  settings.GrowthValue = 0;
  // The walk stops when the archive just fits, but that is not enough.
  const TSpaceNeeds exact = Compute(10 * kMB);
  EXPECT_TRUE(exact.ToDelete.empty());
  EXPECT_FALSE(exact.Sufficient);
  EXPECT_EQ(DescribeDeletions(exact, infoText, runText).Text, "НЯМА ДОСТАТЪЧНО СВОБОДНО МЯСТО!");
  const TSpaceNeeds tight = Compute(1);
  EXPECT_EQ(tight.ToDelete.size(), 1u);
  EXPECT_TRUE(tight.Sufficient);
}

TEST_F(SpaceNeedsTest, TheNewestArchiveIsNeverListed) {
  // Every archive alone is larger than the allowance.
  MakeArchives({15, 15, 15});
  settings.SpaceAllowanceMB = 10;
  settings.GrowthUnit = kGrowthPercent;
  settings.GrowthValue = 2;
  const std::vector<std::string> olderOnes{dir / "Data01.zip", dir / "Data02.zip"};
  TSpaceNeeds needs = Compute(5000 * kMB);
  EXPECT_EQ(needs.ToDelete, olderOnes);
  EXPECT_FALSE(needs.Sufficient);
  // The disk has the room: the notice names the figure to raise.
  EXPECT_EQ(DescribeDeletions(needs, infoText, runText).Text,
            "ПРЕДОСТАВЕНИЯТ ЛИМИТ Е ТВЪРДЕ МАЛЪК ЗА СЛЕДВАЩИЯ АРХИВ!\rУвеличете \"Предоставен лимит\" в Настройки.");
  // Even all the deletions would leave the disk short: it is the disk.
  settings.GrowthUnit = kGrowthMB;
  settings.GrowthValue = 100;
  EXPECT_EQ(DescribeDeletions(Compute(1 * kMB), infoText, runText).Text, "НЯМА ДОСТАТЪЧНО СВОБОДНО МЯСТО!");
  settings.GrowthUnit = kGrowthPercent;
  settings.GrowthValue = 2;

  // A later run that made no archive leaves a lone log: the archive before
  // it is still the newest backup, and the log may go.
  const TDateTime later = platform::EncodeDateTime({2026, 3, 9, 8, 0, 0, 0});
  WriteFile(dir / "Data04.log", LogBeginLine(later) + "\r\n" + LogEndLine(later) + "\r\n");
  platform::SetLastWriteTime(dir / "Data04.log", later);
  catalogue.RescanCatalogue(dir.Path());
  needs = Compute(5000 * kMB);
  EXPECT_EQ(needs.ToDelete, (std::vector<std::string>{dir / "Data01.zip", dir / "Data02.zip", dir / "Data04.log"}));
  EXPECT_FALSE(needs.Sufficient);
}

TEST_F(SpaceNeedsTest, UnreadableFreeSpaceDeletesNothing) {
  MakeArchives({40, 20});
  settings.SpaceAllowanceMB = 1;
  const TSpaceNeeds needs = Compute(std::nullopt);
  EXPECT_FALSE(needs.FreeBytes);
  EXPECT_TRUE(needs.ToDelete.empty());
  const TSpaceFigures figures = DescribeSpace(needs, settings, locale, infoText, runText);
  EXPECT_TRUE(figures.FreeUnknown);
  EXPECT_EQ(figures.Free, "неизвестно");
  EXPECT_FALSE(DescribeDeletions(needs, infoText, runText).Visible);
}

TEST_F(SpaceNeedsTest, FiguresOfTheInfoPanel) {
  MakeArchives({10});
  settings.SpaceAllowanceMB = 0;
  settings.GrowthUnit = kGrowthMB;
  settings.GrowthValue = 2;
  TSpaceFigures figures = DescribeSpace(Compute(1536 * kMB), settings, locale, infoText, runText);
  EXPECT_EQ(figures.Free, "1 536.0 MB");
  EXPECT_EQ(figures.Granted, "всичко");
  EXPECT_EQ(figures.Needed, "12.0 MB");
  settings.SpaceAllowanceMB = 2048;
  figures = DescribeSpace(Compute(1536 * kMB), settings, locale, infoText, runText);
  EXPECT_EQ(figures.Granted, "2 048.0 MB");
  EXPECT_FALSE(figures.FreeUnknown);
}

TEST(SpaceCheck, RecomputesOnceAMinuteUnlessForced) {
  TSpaceCheck check;
  const TDateTime start = platform::EncodeDateTime({2026, 3, 1, 8, 0, 0, 0});
  EXPECT_TRUE(check.IsDue(false, start));  // nothing known yet
  TSpaceNeeds needs;
  needs.FreeBytes = 1000;
  check.Record(needs, start);
  EXPECT_FALSE(check.IsDue(false, start + 30 * platform::kOneSecond));
  EXPECT_TRUE(check.IsDue(true, start + 30 * platform::kOneSecond));
  EXPECT_TRUE(check.IsDue(false, start + 61 * platform::kOneSecond));
  needs.FreeBytes = std::nullopt;  // unknown free space is asked for again at once
  check.Record(needs, start);
  EXPECT_TRUE(check.IsDue(false, start + platform::kOneSecond));
}

}  // namespace
