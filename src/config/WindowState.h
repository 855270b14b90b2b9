#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegFile.h"

// How the windows looked when they were last closed, kept in the per-user
// store apart from what the archiver does.

// A caption shown under its image, broken into lines of similar width: chosen
// spaces become line breaks ("\n"). Short captions and captions without a
// space come back unchanged.
std::string WrapToolbarCaption(std::string_view caption);
// A caption shown beside its image or alone: line breaks become spaces.
std::string UnwrapToolbarCaption(std::string_view caption);

// The toolbar's text mode, kept as its "Options" value.
enum ToolbarTextMode { kToolbarTextAll = 0, kToolbarTextSome = 1, kToolbarTextNone = 2 };
int ReadToolbarTextMode(const platform::TMyRegFile& store);
bool WriteToolbarTextMode(platform::TMyRegFile& store, int mode);

// Whether the computer is switched off after the regular archive.
bool ReadShutdownSwitch(const platform::TMyRegFile& store);
bool WriteShutdownSwitch(platform::TMyRegFile& store, bool on);

// Column widths of a list view, stored for at most this many columns; the
// columns past it keep their designed widths.
constexpr std::size_t kMaxStoredColumns = 101;
// The stored widths over the designed ones; an element that is no number
// keeps its column's designed width. Instances of one window ("Form4_1")
// share the entries of "Form4".
std::vector<int> ReadColumnWidths(const platform::TMyRegFile& store, std::string_view formName,
                                  std::string_view listName, const std::vector<int>& designedWidths);
bool WriteColumnWidths(platform::TMyRegFile& store, std::string_view formName, std::string_view listName,
                       const std::vector<int>& widths);

// Position, size and state of a window, stored under its class name without
// the leading "T".
enum WindowShowState { kWindowNormal = 0, kWindowMinimised = 1, kWindowMaximised = 2 };
struct TWindowPlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int State = kWindowNormal;
  bool operator==(const TWindowPlacement&) const = default;
};
// Empty until the window's placement was stored once, or when it is damaged.
std::optional<TWindowPlacement> ReadWindowPlacement(const platform::TMyRegFile& store, std::string_view className);
bool WriteWindowPlacement(platform::TMyRegFile& store, std::string_view className, const TWindowPlacement& placement);
