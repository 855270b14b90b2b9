#pragma once

#include <QWidget>
#include <optional>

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

  void Fill(const ArchiverSettings& settings);
  std::optional<TBoxProblem> Take(TSettingsChoice& choice) const;

 private:
  enum Kind { kOff = 0, kFolder = 1, kRemote = 2 };
  void KindChanged();
  // The place as the boxes name it; empty when off.
  std::string Setting() const;
  QLineEdit* ChosenBox() const;
  void btnOffsiteTestClick();

  const TSettingsTexts& texts_;
  QButtonGroup* kinds_;
  QLineEdit* eOffsiteFolder;
  QLineEdit* eOffsiteRemote;
  QSpinBox* seOffsiteKept;
  QPushButton* btnOffsiteTest;
  QLabel* lOffsiteResult;
};
