/*
 * Asks for an archive's comment: a bold question, a prompt that is the buddy of the edit box, and
 * either a one-line or a multi-line box, sized to the offered comment, above OK and Cancel.
 * Exactly one of line_ and lines_ is created, and Comment and SetComment use whichever exists.
 * AskComment runs the dialog modally and returns the text only when it is accepted.
 */
#include "ui/dialogs/CommentDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The box is never narrower than 300 pixels, and the multi-line box shows at least five lines.
constexpr int kNarrowest = 300;
constexpr int kMultiLineRows = 5;

// Plain text, so characters in the question or prompt that look like markup are shown as they are.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Room for the longest line of the comment, but no more than half the screen.
int WidthFor(const QString& comment, const QWidget& box) {
  // Each line is measured on its own, so "ab\ncdefg" is sized to "cdefg".
  int widest = 0;
  for (const QString& line : comment.split(QLatin1Char('\n'))) {
    widest = std::max(widest, box.fontMetrics().horizontalAdvance(line));
  }
  // Before the box is placed on a screen the primary screen is used.
  const QScreen* screen = box.screen() != nullptr ? box.screen() : QGuiApplication::primaryScreen();
  // With no screen at all the cap is 800 pixels; std::max keeps the upper bound at least
  // kNarrowest, so on a 500-pixel screen the cap of 250 becomes 300 and std::clamp stays valid.
  const int widestAllowed = screen != nullptr ? screen->availableGeometry().width() / 2 : 800;
  // The frame and the cursor need a few more pixels than the letters.
  return std::clamp(widest + 4 * box.fontMetrics().averageCharWidth(), kNarrowest, std::max(kNarrowest, widestAllowed));
}

}  // namespace

TCommentDialog::TCommentDialog(const TCommentQuestion& question, QWidget* parent)
    : QDialog(parent), question_(PlainLabel(question.Question, this)), prompt_(PlainLabel(question.Prompt, this)) {
  setObjectName(QStringLiteral("CommentDialog"));
  setWindowTitle(QApplication::applicationDisplayName());
  QFont bold = question_->font();
  bold.setBold(true);
  question_->setFont(bold);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(question_);
  layout->addWidget(prompt_);
  QWidget* box = nullptr;
  if (question.MultiLine) {
    lines_ = new QPlainTextEdit(question.Comment, this);
    // Room for five lines of the box's font plus its frame above and below.
    lines_->setMinimumHeight(lines_->fontMetrics().lineSpacing() * kMultiLineRows + 2 * lines_->frameWidth());
    // Only the multi-line box is filtered; the one-line box accepts on Enter through the dialog's
    // default button.
    lines_->installEventFilter(this);
    box = lines_;
  } else {
    line_ = new QLineEdit(question.Comment, this);
    box = line_;
  }
  // Measured with the font of the box that was chosen.
  box->setMinimumWidth(WidthFor(question.Comment, *box));
  prompt_->setBuddy(box);
  layout->addWidget(box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The dialog cannot be shrunk below its layout's minimum, so the box keeps the width computed
  // above.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  box->setFocus();
}

// Return and keypad Enter both count; Shift inserts "\n" at the cursor and returning true keeps
// the editor from adding its own line break.
bool TCommentDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lines_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter) {
      if (key->modifiers().testFlag(Qt::ShiftModifier)) {
        lines_->insertPlainText(QStringLiteral("\n"));
      } else {
        accept();
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

QString TCommentDialog::Question() const { return question_->text(); }
QString TCommentDialog::Prompt() const { return prompt_->text(); }
// A null line_ means the multi-line box was built.
QString TCommentDialog::Comment() const { return line_ != nullptr ? line_->text() : lines_->toPlainText(); }

void TCommentDialog::SetComment(const QString& comment) {
  if (line_ != nullptr) {
    line_->setText(comment);
  } else {
    lines_->setPlainText(comment);
  }
}

std::optional<QString> AskComment(QWidget* parent, const TCommentQuestion& question) {
  TCommentDialog dialog(question, parent);
  // Cancel, Escape or the close button give none; an accepted empty box gives an empty string.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Comment();
}
