/*
 * Tests how toolbar captions are wrapped and unwrapped, and how the toolbar text mode, the
 * shutdown switch, list column widths and window placement are stored and read back. Every read
 * falls back to a default, or reports nothing, when an entry is missing or unreadable. A window
 * name with a numeric "_N" suffix reads and writes the same entries as the name without it.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "config/WindowState.h"

TEST(WrapToolbarCaption, BreaksLongCaptionsIntoLinesOfSimilarWidth) {
  const struct {
    const char* caption;
    const char* wrapped;
  } cases[] = {
      {"Create a new archive now", "Create a new\narchive now"},  // 24 characters, the break after "new"
      {"abcde fghij", "abcde fghij"},                            // 11 characters, one line
      {"Нов архив", "Нов архив"},                                // 9 characters (17 bytes): one line
      {"Настройки", "Настройки"},                                // no space
      {"Смяна коментар...", "Смяна\nкоментар..."},              // the ellipsis stays whole at the end
      {"Отваря log файла...", "Отваря\nlog\nфайла..."},
      {"&Create a new archive now", "&Create a new\narchive now"},  // the shortcut marker keeps its place
      {"Create a new &archive now", "Create a new\n&archive now"},
  };
  // Streaming the caption into the failure message names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(WrapToolbarCaption(c.caption), c.wrapped) << c.caption;
}

// Unwrapping must undo wrapping exactly, for ASCII and Cyrillic captions and for a caption too
// short to wrap.
TEST(WrapToolbarCaption, UnwrappingGivesTheCaptionBack) {
  for (const char* caption : {"Create a new archive now", "Отваря log файла...", "Изход"}) {
    EXPECT_EQ(UnwrapToolbarCaption(WrapToolbarCaption(caption)), caption);
  }
}

TEST(WindowState, ToolbarModeAndShutdownSwitchHaveDefaultsAndSurviveARestart) {
  {
    // This store is destroyed at the end of the scope, so the reads below go through a new
    // instance and see only what was persisted.
    platform::TMyRegFile store;
    EXPECT_EQ(ReadToolbarTextMode(store), kToolbarTextSome);
    EXPECT_FALSE(ReadShutdownSwitch(store));
    ASSERT_TRUE(WriteToolbarTextMode(store, kToolbarTextNone));
    ASSERT_TRUE(WriteShutdownSwitch(store, true));
  }
  const platform::TMyRegFile store;
  EXPECT_EQ(ReadToolbarTextMode(store), kToolbarTextNone);
  EXPECT_TRUE(ReadShutdownSwitch(store));
  // The raw entries show how each value is kept: the "none" text mode as "2" under
  // "MainForm/Toolbar1", and the switch as "1" at the top level.
  EXPECT_EQ(store.ReadString("MainForm/Toolbar1", "Options", ""), "2");
  EXPECT_EQ(store.ReadString("", "Shutdown", ""), "1");
}

TEST(WindowState, ColumnWidthsFallBackToTheDesignedOnes) {
  platform::TMyRegFile store;
  // The designed widths give the column count and the value for every column whose stored entry is
  // missing or is not a number.
  const std::vector<int> designed{120, 70, 120, 70};
  const struct {
    const char* stored;
    std::vector<int> widths;
  } cases[] = {
      {"200,,80", {200, 70, 120, 70}},  // the rest ",80" is one element, which is no number
      {"1,2,3,4,5,6", {1, 2, 3, 4}},
      {"1,x,3", {1, 70, 3, 70}},
      {"", {120, 70, 120, 70}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(store.WriteString("ColumnForm", "ListView1", c.stored));
    EXPECT_EQ(ReadColumnWidths(store, "ColumnForm", "ListView1", designed), c.widths) << c.stored;
  }
  // A second instance of a window shares the entries of the first.
  ASSERT_TRUE(WriteColumnWidths(store, "ColumnForm_1", "ListView1", {9, 8, 7, 6}));
  // The widths were written under "ColumnForm_1" and are read under "ColumnForm", so the "_1"
  // suffix is dropped before the entry is looked up.
  EXPECT_EQ(ReadColumnWidths(store, "ColumnForm", "ListView1", designed), (std::vector<int>{9, 8, 7, 6}));
}

TEST(WindowState, StoresAtMostOneHundredAndOneColumns) {
  platform::TMyRegFile store;
  // The 105 widths are 1 to 105, and only the first 101 (1 to 101) are stored.
  std::vector<int> widths(105);
  std::iota(widths.begin(), widths.end(), 1);
  ASSERT_TRUE(WriteColumnWidths(store, "WideForm", "ListView1", widths));
  const std::string stored = store.ReadString("WideForm", "ListView1", "");
  EXPECT_TRUE(stored.ends_with(",100,101")) << stored;

  const std::vector<int> designed(105, 50);
  const std::vector<int> read = ReadColumnWidths(store, "WideForm", "ListView1", designed);
  // Column 100 gets the last stored value, 101. Columns 101 to 104 have no stored value and take
  // the designed 50.
  EXPECT_EQ(read[100], 101);
  EXPECT_EQ(read[101], 50);
  EXPECT_EQ(read[104], 50);
}

TEST(WindowState, PlacementIsStoredUnderTheNormalisedName) {
  platform::TMyRegFile store;
  EXPECT_FALSE(ReadWindowPlacement(store, "PlacedForm"));
  const TWindowPlacement placement{-20, 40, 631, 404, kWindowMaximised};
  // Written under "PlacedForm_2" and read under "PlacedForm". The negative left edge of -20 is
  // kept as it is.
  ASSERT_TRUE(WriteWindowPlacement(store, "PlacedForm_2", placement));
  EXPECT_EQ(ReadWindowPlacement(store, "PlacedForm"), placement);

  // Each pass first rewrites a whole valid placement and then spoils a single key: a width that is
  // not a number, a zero height, or a window state of 7. Each of these makes the read report no
  // placement.
  for (const auto& [key, value] : {std::pair{"Width", "wide"}, std::pair{"Height", "0"}, std::pair{"WindowState", "7"}}) {
    ASSERT_TRUE(WriteWindowPlacement(store, "PlacedForm", placement));
    ASSERT_TRUE(store.WriteString("PlacedForm", key, value));
    EXPECT_FALSE(ReadWindowPlacement(store, "PlacedForm")) << key << "=" << value;
  }
}
