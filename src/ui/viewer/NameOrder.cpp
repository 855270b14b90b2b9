#include "ui/viewer/NameOrder.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr std::size_t kLeastShare = 5000;
constexpr auto kWaitSlice = std::chrono::milliseconds(20);
constexpr char16_t kFirstPrintable = 0x20;
constexpr char16_t kLastPrintable = 0x7E;

using NameOf = std::function<const QString&(std::size_t)>;
using Bounds = std::vector<std::size_t>;
using AsciiRanks = std::array<char, kLastPrintable + 1>;

// Qt's collation of the C locale ignores case in compare() but not in its
// sort keys; the root order of the collation tables serves there instead.
QCollator NameCollator() {
  const QLocale locale;
  QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

// The limits of count items cut into one share for each core, none too small
// to be worth a thread.
Bounds SharesOf(std::size_t count) {
  const std::size_t shares =
      std::clamp<std::size_t>(count / kLeastShare, 1, std::max(1u, std::thread::hardware_concurrency()));
  Bounds bounds;
  for (std::size_t share = 0; share <= shares; ++share) bounds.push_back(count * share / shares);
  return bounds;
}

// Runs work(begin, end) for every share on a thread of its own, while this
// one keeps the windows painted.
template <typename Work>
void OnEveryShare(const Bounds& bounds, const std::function<void()>& whileWaiting, const Work& work) {
  std::vector<std::future<void>> running;
  for (std::size_t share = 0; share + 1 < bounds.size(); ++share) {
    running.push_back(std::async(std::launch::async, [&work, &bounds, share] { work(bounds[share], bounds[share + 1]); }));
  }
  for (auto& share : running) {
    while (share.wait_for(kWaitSlice) != std::future_status::ready) {
      if (whileWaiting) whileWaiting();
    }
    share.get();
  }
}

bool Less(const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; }
bool Less(std::string_view a, std::string_view b) { return a < b; }

// The order of the keys keyOf(collator, index) makes: each share keyed and
// sorted on its own core (a collator each, as one is not to be shared between
// threads), then the shares merged in their order, so equal keys keep theirs.
template <typename Key, typename KeyOf>
std::vector<std::size_t> SortedByKeys(std::size_t count, const KeyOf& keyOf,
                                      const std::function<void()>& whileWaiting) {
  struct Keyed {
    std::optional<Key> key;  // a collator's sort key has no empty value
    std::size_t index;
  };
  std::vector<Keyed> keyed(count);
  const auto before = [](const Keyed& a, const Keyed& b) { return Less(*a.key, *b.key); };
  const Bounds bounds = SharesOf(count);
  OnEveryShare(bounds, whileWaiting, [&](std::size_t begin, std::size_t end) {
    const QCollator collator = NameCollator();
    for (std::size_t i = begin; i < end; ++i) keyed[i] = {keyOf(collator, i), i};
    std::stable_sort(keyed.begin() + static_cast<std::ptrdiff_t>(begin), keyed.begin() + static_cast<std::ptrdiff_t>(end),
                     before);
  });
  for (std::size_t share = 1; share + 1 < bounds.size(); ++share) {
    std::inplace_merge(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(bounds[share]),
                       keyed.begin() + static_cast<std::ptrdiff_t>(bounds[share + 1]), before);
  }
  std::vector<std::size_t> order;
  order.reserve(count);
  for (const Keyed& item : keyed) order.push_back(item.index);
  return order;
}

bool AllPrintableAscii(std::size_t count, const NameOf& nameOf) {
  for (std::size_t i = 0; i < count; ++i) {
    for (const QChar c : nameOf(i)) {
      if (c.unicode() < kFirstPrintable || c.unicode() > kLastPrintable) return false;
    }
  }
  return true;
}

// The rank of every printable ASCII character in the collator's order, equal
// characters (a letter in either case) sharing one; none when the collator
// ignores one of them.
std::optional<AsciiRanks> RanksOf(const QCollator& collator) {
  std::vector<QString> characters;
  for (char16_t c = kFirstPrintable; c <= kLastPrintable; ++c) characters.emplace_back(QChar(c));
  std::stable_sort(characters.begin(), characters.end(),
                   [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  AsciiRanks ranks{};
  char rank = 1;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (collator.compare(characters[i], QString()) == 0) return std::nullopt;
    if (i > 0 && collator.compare(characters[i - 1], characters[i]) != 0) ++rank;
    ranks[characters[i].front().unicode()] = rank;
  }
  return ranks;
}

// Every name as the ranks of its characters, all in one block: a hundred
// thousand small allocations took longer than the sorting.
class RankKeys {
 public:
  RankKeys(std::size_t count, const NameOf& nameOf, const AsciiRanks& ranks)
      : nameOf_(nameOf), ranks_(ranks), starts_(count + 1) {
    for (std::size_t i = 0; i < count; ++i) starts_[i + 1] = starts_[i] + static_cast<std::size_t>(nameOf(i).size());
    block_.resize(starts_.back());
  }
  // Safe on several threads for different names.
  std::string_view Make(std::size_t index) {
    const QString& name = nameOf_(index);
    char* key = block_.data() + starts_[index];
    for (const QChar c : name) *key++ = ranks_[c.unicode()];
    return {block_.data() + starts_[index], static_cast<std::size_t>(name.size())};
  }

 private:
  const NameOf& nameOf_;
  const AsciiRanks& ranks_;
  std::vector<std::size_t> starts_;
  std::string block_;
};

// Whether order is the collator's stable order of the names: every name
// collates before the next, or equal to it and first in the list. Checked on
// every core.
bool IsCollatorsOrder(const std::vector<std::size_t>& order, const NameOf& nameOf,
                      const std::function<void()>& whileWaiting) {
  std::atomic<bool> agrees = true;
  OnEveryShare(SharesOf(order.size() - 1), whileWaiting, [&](std::size_t begin, std::size_t end) {
    const QCollator collator = NameCollator();
    for (std::size_t i = begin; i < end && agrees; ++i) {
      const int comparison = collator.compare(nameOf(order[i]), nameOf(order[i + 1]));
      if (comparison > 0 || (comparison == 0 && order[i] > order[i + 1])) agrees = false;
    }
  });
  return agrees;
}

// Names of printable ASCII characters, nearly every archive's, collate in
// most languages as their characters' ranks compare one by one; sorting by
// the ranks takes a fraction of the time of the collator's sort keys. The
// result is checked against the collator, which catches a language where
// that does not hold (Czech "ch" comes after "h"); none when it fails.
std::optional<std::vector<std::size_t>> OrderByAsciiRanks(std::size_t count, const NameOf& nameOf,
                                                          const std::function<void()>& whileWaiting) {
  if (!AllPrintableAscii(count, nameOf)) return std::nullopt;
  const std::optional<AsciiRanks> ranks = RanksOf(NameCollator());
  if (!ranks) return std::nullopt;
  RankKeys keys(count, nameOf, *ranks);
  std::vector<std::size_t> order = SortedByKeys<std::string_view>(
      count, [&keys](const QCollator&, std::size_t index) { return keys.Make(index); }, whileWaiting);
  if (!IsCollatorsOrder(order, nameOf, whileWaiting)) return std::nullopt;
  return order;
}

}  // namespace

std::vector<std::size_t> OrderOfNames(std::size_t count, const NameOf& nameOf,
                                      const std::function<void()>& whileWaiting) {
  if (count < 2) return std::vector<std::size_t>(count, 0);
  if (auto order = OrderByAsciiRanks(count, nameOf, whileWaiting)) return std::move(*order);
  return SortedByKeys<QCollatorSortKey>(
      count, [&nameOf](const QCollator& collator, std::size_t index) { return collator.sortKey(nameOf(index)); },
      whileWaiting);
}
