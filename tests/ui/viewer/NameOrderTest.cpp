// Names sorted in shares on several threads and merged must come in the order
// one collator gives, with equal names in their first order.
#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <random>

#include "ui/viewer/NameOrder.h"

namespace {

TEST(NameOrder, SharesSortedApartAndMergedGiveTheOrderOfOneSortAndKeepEqualNamesInTheirOrder) {
  // Enough names for several shares; names that differ only in case are
  // equal, and stand in every share.
  std::mt19937 random(7);
  std::vector<QString> names;
  for (int i = 0; i < 40000; ++i) {
    QString name = QStringLiteral("folder%1/File%2.txt").arg(random() % 50).arg(random() % 2000);
    if (random() % 2 == 0) name = name.toLower();
    names.push_back(name);
  }
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English));
  const std::vector<std::size_t> order =
      OrderOfNames(names.size(), [&names](std::size_t i) -> const QString& { return names[i]; }, {});
  QLocale::setDefault(before);

  QCollator collator(QLocale(QLocale::English));
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<std::size_t> expected(names.size());
  std::iota(expected.begin(), expected.end(), std::size_t{0});
  std::stable_sort(expected.begin(), expected.end(),
                   [&](std::size_t a, std::size_t b) { return collator.compare(names[a], names[b]) < 0; });
  EXPECT_TRUE(order == expected);
}

TEST(NameOrder, NoNamesAndOneName) {
  EXPECT_TRUE(OrderOfNames(0, [](std::size_t) -> const QString& { std::abort(); }, {}).empty());
  const QString only = QStringLiteral("a");
  EXPECT_EQ(OrderOfNames(1, [&only](std::size_t) -> const QString& { return only; }, {}), std::vector<std::size_t>{0});
}

}  // namespace
