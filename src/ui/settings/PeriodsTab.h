#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "ui/settings/PeriodRows.h"
#include "ui/settings/SettingsChoice.h"
#include "ui/settings/SettingsTexts.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QTreeWidget;

// The tab "Периоди и лимити": the daily periods with their editing and
// automatic generation, the waiting time and the disk-space allowance.
class TPeriodsTab : public QWidget {
  Q_OBJECT

 public:
  TPeriodsTab(const TSettingsTexts& texts, QWidget* parent);

  void Fill(const ArchiverSettings& settings);
  // When the dialog is shown: the first row is selected.
  void SelectFirstRow();
  std::optional<TBoxProblem> Take(TSettingsChoice& choice) const;

 private:
  QLayout* BuildPeriodRows();
  QWidget* BuildGeneration();
  QLayout* BuildLimits();
  void ShowRows();
  std::optional<std::size_t> SelectedRow() const;
  void SelectRow(std::size_t row);
  void RefreshButtons();
  // The period of the two pickers; without ends it lasts one second.
  periods::TPeriodRow PickedPeriod();
  // Says so when the list would hold more periods than allowed.
  bool RefusedAsTooMany(std::size_t rows);
  bool RefusedForOverlap(const periods::TPeriodRow& period, std::optional<std::size_t> editedRow);
  void ResetPickers();
  void lvPeriodsSelect();
  void btnAddClick();
  void btnEditClick();
  void btnDelClick();
  void cbToClick();
  void BitBtn6Click();
  std::optional<std::vector<int>> GeneratedStarts();

  const TSettingsTexts& texts_;
  std::vector<periods::TPeriodRow> rows_;
  QTreeWidget* lvPeriods;
  QTimeEdit* dtpFrom;
  QTimeEdit* dtpTo;
  QPushButton* btnAdd;
  QPushButton* btnEdit;
  QPushButton* btnDel;
  QCheckBox* cbTo;
  QTimeEdit* dtpBegin;
  QTimeEdit* dtpEnd;
  QRadioButton* rbIntervals;
  QTimeEdit* dtpInterval;
  QRadioButton* rbPeriods;
  QLineEdit* edPeriods;
  QLineEdit* LabeledEdit1;
  QLineEdit* LabeledEdit3;
  QLineEdit* LabeledEdit4;
  QComboBox* ComboBox1;
};
