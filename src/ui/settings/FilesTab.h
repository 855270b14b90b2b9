#pragma once

#include <QWidget>
#include <optional>

#include "ui/settings/PickerDialogs.h"
#include "ui/settings/SettingsChoice.h"
#include "ui/settings/SettingsTexts.h"

class QLineEdit;
class TListEditor;

// The tab "Файлове за архивиране": the local source masks, and the masks of
// files stored without compression or left out.
class TFilesTab : public QWidget {
  Q_OBJECT

 public:
  TFilesTab(const TSettingsTexts& texts, TPickerDialogs& pickers, QWidget* parent);

  void Fill(const ArchiverSettings& settings, const SourceList& sources);
  // The ZIP engine alone takes the no-compress masks.
  void ArchiverChanged(int archiverType);
  std::optional<TBoxProblem> Take(TSettingsChoice& choice) const;

 private:
  void SpeedButton1Click();

  const TSettingsTexts& texts_;
  TPickerDialogs& pickers_;
  TListEditor* sources_;
  QLineEdit* Edit1;
  QLineEdit* LabeledEdit5;
  QLineEdit* LabeledEdit2;
};
