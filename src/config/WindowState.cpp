/*
 * Stores and restores how windows looked in a platform::TMyRegFile, and wraps toolbar captions.
 * WrapToolbarCaption works on decoded characters. It sets aside a trailing ellipsis and the first
 * '&' and picks a line count and width. It widens that width to the longest word, turns chosen
 * spaces into '\n', then puts the set-aside characters back. Form and class names go through
 * platform::NormaliseName, and placement keys follow the order of TWindowPlacement's fields.
 */
#include "config/WindowState.h"

#include <algorithm>

#include "platform/IntegerText.h"
#include "platform/NormaliseName.h"
#include "platform/TextCodec.h"

namespace {

constexpr std::string_view kShutdown = "Shutdown";
constexpr std::string_view kToolbarSection = "MainForm\\Toolbar1";
constexpr std::string_view kToolbarOptions = "Options";

}  // namespace

std::string WrapToolbarCaption(std::string_view caption) {
  // Captions are measured in characters, not in bytes of their UTF-8 form.
  std::u32string text = platform::DecodeUtf8(caption);
  if (text.find(U' ') == std::u32string::npos) return std::string(caption);
  const bool ellipsis = text.ends_with(U"...");
  // Only one '.' is dropped for measuring, so an ellipsis counts as two characters; the dot is
  // added back at the end.
  if (ellipsis) text.pop_back();
  const std::size_t ampersand = text.find(U'&');
  if (ampersand != std::u32string::npos) text.erase(ampersand, 1);

  const int length = static_cast<int>(text.size());
  int lines = 1;
  int width = length;
  // Lines are added until the width per line is at most lines + 10. A 30-character caption gives 3
  // lines of 10 and a 16-character one 2 lines of 8; a one-line caption of 10 or fewer characters
  // is returned as it is.
  while (width > lines + 10) {
    ++lines;
    width = length / lines;
  }
  if (lines < 2 && length <= 10) return std::string(caption);

  // Positions count from 1 as the rule is written; the last character is not scanned.
  auto at = [&text](int position) -> char32_t& { return text[static_cast<std::size_t>(position - 1)]; };
  int spaces = 0;
  int longestWord = 0;
  int word = 0;
  // Counts the spaces and finds the longest word, so that no line is made narrower than a word.
  for (int p = 1; p <= length - 1; ++p) {
    if (at(p) == U' ') {
      ++spaces;
      if (word > longestWord) longestWord = word + 1;
      word = 0;
    } else {
      ++word;
    }
  }
  if (word > longestWord) longestWord = word + 1;
  width = std::max(width, longestWord);

  int candidate = 0;
  int run = 0;
  int spacesAhead = spaces;
  // Example: "Open the archive" has 16 characters and width 8. The space at 5 becomes the
  // candidate and the space at 9 replaces it; with run 9 ≥ 8 it becomes '\n', giving "Open
  // the\narchive". Scanning then restarts just after the break.
  for (int p = 1; p < length - 1; ++p) {
    ++run;
    if (at(p) == U' ') {
      --spacesAhead;
      // Early spaces stay while enough spaces remain for the other lines.
      candidate = spacesAhead >= lines && p < width ? 0 : p;
    }
    if (candidate > 0 && run >= width) {
      at(candidate) = U'\n';
      p = candidate;
      candidate = 0;
      run = 0;
    }
  }

  // Replacing spaces with '\n' keeps the length, so the '&' goes back at its old index.
  if (ampersand != std::u32string::npos) text.insert(ampersand, 1, U'&');
  if (ellipsis) text += U'.';
  return platform::EncodeUtf8(text);
}

std::string UnwrapToolbarCaption(std::string_view caption) {
  std::string result(caption);
  std::replace(result.begin(), result.end(), '\n', ' ');
  return result;
}

int ReadToolbarTextMode(const platform::TMyRegFile& store) {
  // kToolbarTextSome is the default when no value is stored.
  return store.ReadInteger(kToolbarSection, kToolbarOptions, kToolbarTextSome);
}

bool WriteToolbarTextMode(platform::TMyRegFile& store, int mode) {
  return store.WriteInteger(kToolbarSection, kToolbarOptions, mode);
}

bool ReadShutdownSwitch(const platform::TMyRegFile& store) { return store.ReadBool("", kShutdown, false); }

bool WriteShutdownSwitch(platform::TMyRegFile& store, bool on) { return store.WriteBool("", kShutdown, on); }

std::vector<int> ReadColumnWidths(const platform::TMyRegFile& store, std::string_view formName,
                                  std::string_view listName, const std::vector<int>& designedWidths) {
  // At most kMaxStoredColumns entries are read, and never more than there are designed widths; the
  // designed widths are passed as the defaults.
  return store.ReadIntegerList(platform::NormaliseName(formName), listName,
                               std::min(designedWidths.size(), kMaxStoredColumns), designedWidths);
}

bool WriteColumnWidths(platform::TMyRegFile& store, std::string_view formName, std::string_view listName,
                       const std::vector<int>& widths) {
  const auto stored = widths.begin() + static_cast<std::ptrdiff_t>(std::min(widths.size(), kMaxStoredColumns));
  return store.WriteIntegerList(platform::NormaliseName(formName), listName, std::vector<int>(widths.begin(), stored));
}

namespace {

constexpr std::string_view kPlacementKeys[] = {"Left", "Top", "Width", "Height", "WindowState"};

}  // namespace

std::optional<TWindowPlacement> ReadWindowPlacement(const platform::TMyRegFile& store, std::string_view className) {
  const std::string section = platform::NormaliseName(className);
  int values[std::size(kPlacementKeys)];
  for (std::size_t i = 0; i < std::size(kPlacementKeys); ++i) {
    // Each key is read as text and parsed, so one value that does not parse as an integer makes
    // the whole placement empty rather than partly defaulted.
    const auto value = platform::ParseInteger(store.ReadString(section, kPlacementKeys[i], ""));
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  const TWindowPlacement placement{values[0], values[1], values[2], values[3], values[4]};
  if (placement.Width <= 0 || placement.Height <= 0) return std::nullopt;
  if (placement.State < kWindowNormal || placement.State > kWindowMaximised) return std::nullopt;
  return placement;
}

bool WriteWindowPlacement(platform::TMyRegFile& store, std::string_view className, const TWindowPlacement& placement) {
  const std::string section = platform::NormaliseName(className);
  const int values[] = {placement.Left, placement.Top, placement.Width, placement.Height, placement.State};
  bool written = true;
  for (std::size_t i = 0; i < std::size(kPlacementKeys); ++i) {
    // The write comes first in the && so that every key is tried even after one fails; the result
    // is true only when all five were written.
    written = store.WriteInteger(section, kPlacementKeys[i], values[i]) && written;
  }
  return written;
}
