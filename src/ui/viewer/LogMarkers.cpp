#include "ui/viewer/LogMarkers.h"

#include <array>

namespace {

// Where two would start at the same place, the first listed wins.
// A fetched file whose size is not the listed one is a counted error too.
constexpr std::array<QStringView, 4> kMarkers = {u" - Error", u" - Not found", u" - Skipping",
                                                 u" - File size mishmash"};
constexpr QStringView kMarkerStart = u" - ";

}  // namespace

void FindMarkersInLine(QStringView line, int offset, std::vector<TMarkerHit>& hits) {
  // Every marker starts alike, so one search finds the candidates.
  for (qsizetype at = line.indexOf(kMarkerStart); at >= 0; at = line.indexOf(kMarkerStart, at + 1)) {
    const QStringView rest = line.mid(at);
    for (const QStringView marker : kMarkers) {
      if (rest.startsWith(marker)) {
        hits.push_back({offset + static_cast<int>(at), static_cast<int>(marker.size())});
        break;
      }
    }
  }
}
