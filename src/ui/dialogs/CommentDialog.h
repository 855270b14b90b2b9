#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// What the comment box asks: its question and prompt, shown in its body as
// plain text, and the comment it offers; a multi-line box for a comment that
// may hold several lines.
struct TCommentQuestion {
  QString Question;
  QString Prompt;
  QString Comment;
  bool MultiLine = false;
};

// The box that asks for an archive's comment, titled with the program's name
// and as wide as the comment it offers (up to a part of the screen).
class TCommentDialog : public QDialog {
  Q_OBJECT

 public:
  TCommentDialog(const TCommentQuestion& question, QWidget* parent = nullptr);

  QString Question() const;
  QString Prompt() const;
  QString Comment() const;
  void SetComment(const QString& comment);

 protected:
  // Enter confirms in the box of several lines too, as in the one-line box;
  // Shift+Enter begins a new line.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* question_;
  QLabel* prompt_;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* lines_ = nullptr;
};

// Shows the box modally; the comment, or none when the user cancelled.
std::optional<QString> AskComment(QWidget* parent, const TCommentQuestion& question);
