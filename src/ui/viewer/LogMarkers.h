#pragma once

#include <QStringView>
#include <vector>

// The remarks a run writes after a file name when something went wrong:
// " - Error", " - Not found", " - Skipping" and " - File size mishmash",
// compared with letter case.
struct TMarkerHit {
  int Position = 0;  // of the marker's " - "
  int Length = 0;    // of the whole marker
  bool operator==(const TMarkerHit&) const = default;
};

// The word of a marker ("Error", "Not found", "Skipping") starts after " - ".
constexpr int kMarkerWordOffset = 3;

// Appends the markers in one line of text, left to right; offset is the
// line's position, added to each hit.
void FindMarkersInLine(QStringView line, int offset, std::vector<TMarkerHit>& hits);
