#include "ui/viewer/NameOrder.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <chrono>
#include <future>
#include <numeric>
#include <optional>
#include <thread>

namespace {

constexpr std::size_t kLeastShare = 5000;
constexpr auto kWaitSlice = std::chrono::milliseconds(20);

// Qt's collation of the C locale ignores case in compare() but not in its
// sort keys; the root order of the collation tables serves there instead.
QCollator NameCollator() {
  const QLocale locale;
  QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

using Keys = std::vector<std::optional<QCollatorSortKey>>;

bool Before(const Keys& keys, std::size_t a, std::size_t b) { return keys[a]->compare(*keys[b]) < 0; }

// Collates and sorts the names of [begin, end) into order[begin, end); a
// collator of its own, since one is not to be shared between threads.
void SortShare(std::size_t begin, std::size_t end, const std::function<const QString&(std::size_t)>& nameOf,
               Keys& keys, std::vector<std::size_t>& order) {
  const QCollator collator = NameCollator();
  for (std::size_t i = begin; i < end; ++i) keys[i] = collator.sortKey(nameOf(i));
  std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(begin), order.begin() + static_cast<std::ptrdiff_t>(end),
                   [&keys](std::size_t a, std::size_t b) { return Before(keys, a, b); });
}

}  // namespace

std::vector<std::size_t> OrderOfNames(std::size_t count, const std::function<const QString&(std::size_t)>& nameOf,
                                      const std::function<void()>& whileWaiting) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  Keys keys(count);
  const std::size_t shares =
      std::clamp<std::size_t>(count / kLeastShare, 1, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::size_t> bounds;
  for (std::size_t share = 0; share <= shares; ++share) bounds.push_back(count * share / shares);
  // Every share on a thread of its own, while this one keeps the windows painted.
  std::vector<std::future<void>> sorting;
  for (std::size_t share = 0; share < shares; ++share) {
    sorting.push_back(std::async(std::launch::async, SortShare, bounds[share], bounds[share + 1], std::cref(nameOf),
                                 std::ref(keys), std::ref(order)));
  }
  for (auto& share : sorting) {
    while (share.wait_for(kWaitSlice) != std::future_status::ready) {
      if (whileWaiting) whileWaiting();
    }
    share.get();
  }
  // Merged in order of the shares, so equal names keep their order.
  for (std::size_t share = 1; share < shares; ++share) {
    std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(bounds[share]),
                       order.begin() + static_cast<std::ptrdiff_t>(bounds[share + 1]),
                       [&keys](std::size_t a, std::size_t b) { return Before(keys, a, b); });
  }
  return order;
}
