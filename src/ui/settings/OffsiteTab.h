#pragma once

#include <QWidget>
#include <optional>
#include <thread>

#include "ui/settings/SettingsChoice.h"
#include "ui/settings/SettingsTexts.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The tab "Второ копие": no second copy, one in a folder, or one at an
// rclone remote; a test of the place, and how many copies it keeps.
class TOffsiteTab : public QWidget {
  Q_OBJECT

 public:
  TOffsiteTab(const TSettingsTexts& texts, QWidget* parent);
  // A test still going is given up: rclone ends within a tenth of a second.
  ~TOffsiteTab() override;

  void Fill(const ArchiverSettings& settings);
  std::optional<TBoxProblem> Take(TSettingsChoice& choice) const;
  // Gives up a test still going (the dialog closes): rclone ends within a
  // tenth of a second, and nothing is said.
  void StopTest();

 private:
  enum Kind { kOff = 0, kFolder = 1, kRemote = 2 };
  void KindChanged();
  // The place as the boxes name it; empty when off.
  std::string Setting() const;
  QLineEdit* ChosenBox() const;
  // The test runs beside the window (it may take up to its time-out) and
  // says its result when it comes; pressing again starts it anew.
  void btnOffsiteTestClick();
  void TestFinished(int number, const std::string& words);

  const TSettingsTexts& texts_;
  QButtonGroup* kinds_;
  QLineEdit* eOffsiteFolder;
  QLineEdit* eOffsiteRemote;
  QSpinBox* seOffsiteKept;
  QPushButton* btnOffsiteTest;
  QLabel* lOffsiteResult;
  std::jthread test_;
  // Only the latest test's result is shown.
  int testNumber_ = 0;
};
