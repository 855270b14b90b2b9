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

// One collator's stable sort of the names, without regard to case.
std::vector<std::size_t> CollatorsOrder(const std::vector<QString>& names, const QLocale& locale) {
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return collator.compare(names[a], names[b]) < 0; });
  return order;
}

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

  EXPECT_TRUE(order == CollatorsOrder(names, QLocale(QLocale::English)));
}

// The quick order of ASCII names must give way wherever the language does
// not collate character by character (Czech "ch" after "h", Danish "aa"
// after "z"), and names beyond ASCII take the collator's keys.
TEST(NameOrder, EveryLanguageGetsItsCollatorsOrder) {
  const std::vector<QString> pieces = {QStringLiteral("ch"), QStringLiteral("H"), QStringLiteral("c"),
                                       QStringLiteral("aa"), QStringLiteral("z"), QStringLiteral("A"),
                                       QStringLiteral("-"),  QStringLiteral(" "), QStringLiteral("1"),
                                       QStringLiteral("_"),  QStringLiteral("."), QStringLiteral("/")};
  struct Case {
    QLocale locale;
    QString extra;
  };
  const std::vector<Case> cases = {{QLocale(QLocale::English), {}},   {QLocale(QLocale::Czech), {}},
                                   {QLocale(QLocale::Danish), {}},    {QLocale(QLocale::Bulgarian), {}},
                                   {QLocale(QLocale::Hungarian), {}}, {QLocale(QLocale::English), QStringLiteral("ж")}};
  const QLocale before;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.locale.name().toStdString() + " " + test.extra.toStdString());
    std::mt19937 random(11);
    std::vector<QString> names;
    for (int i = 0; i < 12000; ++i) {
      QString name;
      for (int length = 1 + static_cast<int>(random() % 5); length > 0; --length) name += pieces[random() % pieces.size()];
      if (i == 6000) name += test.extra;
      names.push_back(name);
    }
    QLocale::setDefault(test.locale);
    const std::vector<std::size_t> order =
        OrderOfNames(names.size(), [&names](std::size_t i) -> const QString& { return names[i]; }, {});
    QLocale::setDefault(before);

    EXPECT_TRUE(order == CollatorsOrder(names, test.locale));
  }
}

TEST(NameOrder, NoNamesAndOneName) {
  EXPECT_TRUE(OrderOfNames(0, [](std::size_t) -> const QString& { std::abort(); }, {}).empty());
  const QString only = QStringLiteral("a");
  EXPECT_EQ(OrderOfNames(1, [&only](std::size_t) -> const QString& { return only; }, {}), std::vector<std::size_t>{0});
}

}  // namespace
