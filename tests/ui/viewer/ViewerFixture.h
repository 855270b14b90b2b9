#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/RegFile.h"
#include "runs/LocaleFormat.h"
#include "support/TempDir.h"
#include "support/TestApplication.h"
#include "ui/viewer/EntryListModel.h"
#include "ui/viewer/ListingProgress.h"
#include "ui/viewer/ViewerForm.h"

// Every step the viewer showed on the main window's bar.
struct TRecordedProgress : IListingProgress {
  void Start(bool marquee) override {
    starts.push_back(marquee);
    running = true;
  }
  void Step(int percent) override { steps.push_back(percent); }
  void Finish() override { running = false; }

  std::vector<bool> starts;  // marquee or not
  std::vector<int> steps;
  bool running = false;
};

// A window that asks to be painted again every few milliseconds, as the main
// window's timers do; it is painted only while events are processed.
class TBusyWindow : public QWidget {
 public:
  TBusyWindow() {
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { update(); });
    timer_.start(2);
    show();
  }
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }

 private:
  QTimer timer_;
};

// A viewer over a folder of its own, with a store of its own and the fixed
// number format (" " between thousands, "." before decimals).
class ViewerFixture : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }

  std::unique_ptr<TForm4> MakeForm() { return std::make_unique<TForm4>(TViewerContext{store, locale, progress}); }

  // The cells of a shown row, joined by "|".
  static std::string RowText(const TForm4& form, int row) {
    std::string text;
    for (int column = 0; column < TEntryListModel::kColumnCount; ++column) {
      if (column > 0) text += "|";
      text += form.Entries().index(row, column).data().toString().toStdString();
    }
    return text;
  }

  static std::vector<std::string> Names(const TForm4& form) {
    std::vector<std::string> names;
    for (int row = 0; row < form.Entries().rowCount(); ++row) names.push_back(form.Entries().Row(row).Name.toStdString());
    return names;
  }

  testsupport::TempDir folder;
  platform::TMyRegFile store;
  TFixedLocaleFormat locale;
  TRecordedProgress progress;
};
