/*
 * Finds the vector variants this processor supports and runs batches of PBKDF2 chains through one
 * of them. IteratePbkdf2 packs up to a lane width of chains from u and t into contiguous buffers,
 * five words per chain. It hands each group to the chosen variant and copies the results back.
 */
#include "engines/zip/Pbkdf2Lanes.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "engines/zip/Pbkdf2LanesVariants.h"

namespace {

std::vector<TPbkdf2Lanes> FindLanes() {
  std::vector<TPbkdf2Lanes> found;
  // __builtin_cpu_init must run before __builtin_cpu_supports. AVX-512 is pushed first so that the
  // fastest variant leads the list.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) found.push_back(TPbkdf2Lanes::Avx512);
  if (__builtin_cpu_supports("avx2")) found.push_back(TPbkdf2Lanes::Avx2);
  return found;
}

}  // namespace

std::span<const TPbkdf2Lanes> Pbkdf2LanesHere() {
  // Detected once, on the first call, under the thread-safe initialisation of static locals.
  static const std::vector<TPbkdf2Lanes> here = FindLanes();
  return here;
}

std::size_t Pbkdf2LaneWidth(TPbkdf2Lanes lanes) { return lanes == TPbkdf2Lanes::Avx512 ? 16 : 8; }

void IteratePbkdf2(TPbkdf2Lanes lanes, const TSha1Words& inner, const TSha1Words& outer, std::span<TSha1Words> u,
                   std::span<TSha1Words> t, int iterations) {
  // Any value but Avx512 takes the AVX2 variant.
  const auto iterate = lanes == TPbkdf2Lanes::Avx512 ? IteratePbkdf2Avx512 : IteratePbkdf2Avx2;
  const std::size_t width = Pbkdf2LaneWidth(lanes);
  constexpr std::size_t kWords = std::size(TSha1Words{}.word);
  // A last group of fewer chains runs in full width; its spare lanes
  // compute nothing anyone reads.
  std::vector<std::uint32_t> groupU(kWords * width);
  std::vector<std::uint32_t> groupT(kWords * width);
  for (std::size_t first = 0; first < u.size(); first += width) {
    // For example, 20 chains at width 8 run as groups of 8, 8 and 4.
    const std::size_t count = std::min(width, u.size() - first);
    for (std::size_t chain = 0; chain < count; ++chain) {
      std::copy_n(u[first + chain].word, kWords, groupU.begin() + static_cast<std::ptrdiff_t>(kWords * chain));
      std::copy_n(t[first + chain].word, kWords, groupT.begin() + static_cast<std::ptrdiff_t>(kWords * chain));
    }
    iterate(inner.word, outer.word, groupU.data(), groupT.data(), iterations);
    for (std::size_t chain = 0; chain < count; ++chain) {
      std::copy_n(groupU.begin() + static_cast<std::ptrdiff_t>(kWords * chain), kWords, u[first + chain].word);
      std::copy_n(groupT.begin() + static_cast<std::ptrdiff_t>(kWords * chain), kWords, t[first + chain].word);
    }
  }
  // The buffers held key-derived words. explicit_bzero is not dropped as a dead store.
  explicit_bzero(groupU.data(), groupU.size() * sizeof(std::uint32_t));
  explicit_bzero(groupT.data(), groupT.size() * sizeof(std::uint32_t));
}
