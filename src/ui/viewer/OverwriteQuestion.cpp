/*
 * Builds a modal question with an icon, a wrapped path label, a for-all check box and four
 * buttons. Replace, Keep both and Skip store their answer in answer_ and accept the dialog, while
 * Stop rejects it. Ask fills the label from QuestionText and runs the dialog, turning any
 * rejection into Stop. ChangeLanguage translates the question table after the base form's own
 * texts.
 */
#include "ui/viewer/OverwriteQuestion.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/translation/TranslateTexts.h"
#include "ui/translation/WidgetWalk.h"
#include "runs/FormatText.h"

namespace {

constexpr int kQuestionWidth = 460;

// Adds a captioned button to the box under the given role, gives it the object name, and returns
// it for the caller to keep.
QPushButton* AnswerButton(QDialogButtonBox& box, const char* name, const QString& caption,
                          QDialogButtonBox::ButtonRole role) {
  QPushButton* button = box.addButton(caption, role);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

TOverwriteForm::TOverwriteForm(QWidget* parent)
    : tBaseTranslatedForm(parent) {
  setObjectName(QStringLiteral("OverwriteForm"));
  setWindowTitle(QStringLiteral("Файлът вече съществува"));
  auto* layout = new QVBoxLayout(this);
  auto* question = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  question->addWidget(icon, 0, Qt::AlignTop);
  lbQuestion = new QLabel(this);
  lbQuestion->setObjectName(QStringLiteral("lbQuestion"));
  lbQuestion->setTextFormat(Qt::PlainText);
  lbQuestion->setWordWrap(true);
  // Room for a path of a usual length on one line.
  lbQuestion->setMinimumWidth(kQuestionWidth);
  // Filled from the table with the file's path.
  ExcludeFromTranslation(*lbQuestion);
  question->addWidget(lbQuestion, 1);
  layout->addLayout(question);
  cbForAll = new QCheckBox(QStringLiteral("Същото за &всички следващи файлове"), this);
  cbForAll->setObjectName(QStringLiteral("cbForAll"));
  layout->addWidget(cbForAll);
  auto* buttons = new QDialogButtonBox(this);
  btnReplace = AnswerButton(*buttons, "btnReplace", QStringLiteral("&Замяна"), QDialogButtonBox::AcceptRole);
  btnKeepBoth = AnswerButton(*buttons, "btnKeepBoth", QStringLiteral("Запазване и на &двата"),
                             QDialogButtonBox::AcceptRole);
  btnSkip = AnswerButton(*buttons, "btnSkip", QStringLiteral("&Пропускане"), QDialogButtonBox::AcceptRole);
  btnStop = AnswerButton(*buttons, "btnStop", QStringLiteral("&Стоп"), QDialogButtonBox::RejectRole);
  // Enter chooses Skip, the answer that leaves the existing file as it is.
  btnSkip->setDefault(true);
  layout->addWidget(buttons);
  // Used by the three accepting buttons. The answer is stored before accept(), since Ask reads
  // answer_ only after exec returns Accepted.
  const auto answer = [this](TOverwriteAnswer chosen) {
    answer_ = chosen;
    accept();
  };
  connect(btnReplace, &QPushButton::clicked, this, [answer] { answer(TOverwriteAnswer::Replace); });
  connect(btnKeepBoth, &QPushButton::clicked, this, [answer] { answer(TOverwriteAnswer::KeepBoth); });
  connect(btnSkip, &QPushButton::clicked, this, [answer] { answer(TOverwriteAnswer::Skip); });
  // Stop goes through reject, like Escape or closing, so Ask reports it as Stop without reading
  // answer_.
  connect(btnStop, &QPushButton::clicked, this, &QDialog::reject);
  Loaded();
}

void TOverwriteForm::ChangeLanguage() {
  tBaseTranslatedForm::ChangeLanguage();
  // The question lives in a table rather than a widget, so it is translated on its own under the
  // name "QuestionText".
  TranslateTable(*this, "QuestionText", QuestionText);
}

TOverwriteChoice TOverwriteForm::Ask(const std::string& path) {
  // The table's "\r" break becomes "\n" for the label, so the sentence with the path and the
  // question fall on separate lines.
  lbQuestion->setText(QString::fromStdString(FormatText(QuestionText[0], {path})).replace(QLatin1Char('\r'), QLatin1Char('\n')));
  // Reset each time, so a form reused for the next file carries over no earlier answer.
  answer_ = TOverwriteAnswer::Stop;
  // The label's height depends on how the path wraps, so the dialog is refitted to each question.
  adjustSize();
  // Closing the window, or Escape, stops the extraction.
  if (exec() != QDialog::Accepted) return {TOverwriteAnswer::Stop, false};
  // The check box counts only with an accepted answer; a rejection always comes with false.
  return {answer_, cbForAll->isChecked()};
}
