#pragma once

#include <QWidget>
#include <optional>

#include "ui/settings/PickerDialogs.h"
#include "ui/settings/SettingsChoice.h"
#include "ui/settings/SettingsTexts.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QSlider;

// The tab "Общи": archive folder, archiver, compression level, start with the
// session, shut-down, priority, volumes and language.
class TGeneralTab : public QWidget {
  Q_OBJECT

 public:
  TGeneralTab(const TSettingsTexts& texts, TPickerDialogs& pickers, QWidget* parent);

  // The languages of the translation system, by their own names.
  void FillLanguages();
  void Fill(const TSettingsDialogInput& input);
  // The level and priority names, after the tables were translated.
  void RefreshLevelLabels();
  std::optional<TBoxProblem> Take(TSettingsChoice& choice) const;

 signals:
  void ArchiverChanged(int archiverType);

 private:
  QLayout* BuildFolderRows();
  QGroupBox* BuildArchiverGroup();
  QGroupBox* BuildLevelGroup();
  QGroupBox* BuildPriorityGroup();
  QGroupBox* BuildVolumeGroup();
  QGroupBox* BuildEncryptionGroup();
  void cbEncryptClick();
  std::optional<TBoxProblem> TakeEncryption(TSettingsChoice& choice) const;
  void SpeedButton4Click();
  void ArchiverClicked(int archiverType);
  void cbSolidArchiveClick();
  void comboBlockSizeChange(int preset);
  std::optional<TBoxProblem> TakeArchiveFolder(TSettingsChoice& choice) const;

  const TSettingsTexts& texts_;
  TPickerDialogs& pickers_;
  QLineEdit* Edit2;
  QGroupBox* rgArchivator;
  QButtonGroup* archiverItems_;
  QSlider* TrackBar1;
  QLabel* Label8;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QCheckBox* cbTestArchive;
  QSlider* TrackBar2;
  QLabel* Label10;
  QGroupBox* GroupBox4;
  QCheckBox* cbSolidArchive;
  QComboBox* comboBlockSize;
  QLineEdit* eSize;
  QComboBox* ComboBox2;
  QCheckBox* cbEncrypt;
  QLineEdit* edtArchivePassword;
  QLineEdit* edtArchivePasswordAgain;
  QLineEdit* edtArchivePasswordFile;
};
