#pragma once

#include <QString>
#include <string>

#include "ui/translation/BaseTranslatedForm.h"
#include "restore/RestoreReport.h"
#include "runs/MessageTable.h"

class QCheckBox;
class QLabel;
class QPushButton;

// "OverwriteForm": asks what to do with an item of the archive whose name is
// taken in the chosen folder: replace the file, keep both (the restored one
// as "name (2).ext"), or skip it; each for this file or for all the next
// ones. Closing the window stops the extraction.
class TOverwriteForm : public tBaseTranslatedForm {
  Q_OBJECT

 public:
  explicit TOverwriteForm(QWidget* parent = nullptr);

  // Shows the question about the path (below the chosen folder) modally.
  TOverwriteChoice Ask(const std::string& path);

  QPushButton* btnReplace = nullptr;
  QPushButton* btnKeepBoth = nullptr;
  QPushButton* btnSkip = nullptr;
  QPushButton* btnStop = nullptr;
  QCheckBox* cbForAll = nullptr;
  QLabel* lbQuestion = nullptr;
  // The question, with "%s" for the path; translated as "QuestionText".
  TMessageTable QuestionText{{"В избраната папка вече има файл %s.\rКакво да стане с файла от архива?"}};

 protected:
  void ChangeLanguage() override;

 private:
  TOverwriteAnswer answer_ = TOverwriteAnswer::Stop;
};
