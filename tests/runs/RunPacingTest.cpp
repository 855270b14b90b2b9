// What a run shows while an engine reports faster than a person can see.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "runs/ArchiverFixture.h"
#include "runs/Pacer.h"
#include "support/RandomBytes.h"

namespace {

using namespace std::chrono_literals;

TEST(Pacer, LetsTheFirstCallThroughAndThenOnePerInterval) {
  std::chrono::steady_clock::time_point now{};
  const TTicks clock = [&] { return now; };
  TPacer pacer(clock, 200ms);
  EXPECT_TRUE(pacer.Due());
  EXPECT_FALSE(pacer.Due());
  now += 199ms;
  EXPECT_FALSE(pacer.Due());
  now += 1ms;
  EXPECT_TRUE(pacer.Due());
  EXPECT_FALSE(pacer.Due());
  pacer.Restart();
  EXPECT_TRUE(pacer.Due());
  EXPECT_FALSE(pacer.Due());
}

class RunPacingTest : public ArchiverFixture {
 protected:
  RunPacingTest() { tickStep = 1ms; }  // a fast machine: a millisecond passes between readings of the clock

  long ElapsedMilliseconds() const {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(ticks.time_since_epoch()).count());
  }
  int StatusesStartingWith(const std::string& start) const {
    return static_cast<int>(std::count_if(view.statuses.begin(), view.statuses.end(),
                                          [&](const auto& status) { return status.text.starts_with(start); }));
  }
};

TEST_F(RunPacingTest, AZipRunShowsItsProgressAFewTimesASecondInTheSameWordsAndEndsWithItsOutcome) {
  for (int i = 0; i < 40; ++i) {
    testsupport::WriteFile(source + "f" + std::to_string(i) + ".bin", testsupport::RandomBytes(300000, i));
  }
  int pumps = 0;
  view.onProcessMessages = [&] { ++pumps; };
  Archiver().RunArchive("c");

  const int shown = StatusesStartingWith("Архивиране ");
  // The first report is shown at once: it offers Stop.
  EXPECT_GE(shown, 1);
  EXPECT_LE(shown, ElapsedMilliseconds() / 200 + 1) << ElapsedMilliseconds();
  // The window works every 50 ms of the engine's time, and once each as the
  // run and its packing start.
  EXPECT_LE(pumps, ElapsedMilliseconds() / 50 + 3) << ElapsedMilliseconds();
  EXPECT_GE(pumps, ElapsedMilliseconds() / 60) << ElapsedMilliseconds();
  for (const auto& status : view.statuses) {
    if (!status.text.starts_with("Архивиране ")) continue;
    EXPECT_TRUE(std::regex_match(status.text, std::regex("Архивиране [0-9]+% готово \\(f[0-9]+\\.bin\\)"))) << status.text;
    EXPECT_EQ(status.image, StatusImage::Working);
  }
  EXPECT_EQ(view.LastStatus().text, "В архива са добавени 40 файла");
  EXPECT_FALSE(view.progressShown);
}

TEST_F(RunPacingTest, TheLastCountOfTheCollectionIsShownEvenWhenItCameTooSoon) {
  for (int i = 0; i < 30; ++i) testsupport::WriteFile(source + "f" + std::to_string(i) + ".txt", "small");
  Archiver().Settings.ArchiverType = kArchiverSevenZip;
  Archiver().RunArchive("c");
  // The 7-Zip collection counts every file; most counts come too soon to be shown.
  EXPECT_LT(StatusesStartingWith("Скарине на файловете за архивиране... ("), 30);
  EXPECT_EQ(StatusesStartingWith("Скарине на файловете за архивиране... (30)"), 1);
  EXPECT_EQ(view.LastStatus().text, "В архива са добавени 30 файла");
}

}  // namespace
