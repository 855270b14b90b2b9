/*
 * Asks whether to shut the computer down, with a countdown in the OK button's caption. Showing
 * resets the tick count and starts the timer, hiding stops it, so every showing counts from the
 * beginning. Each tick rewrites the caption; once the count is reached the caption is plain "OK",
 * and the next tick accepts the dialog.
 */
#include "ui/dialogs/ShutdownConfirmation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/translation/WidgetWalk.h"

namespace {

// The smallest size the dialog is fixed at; a larger size hint wins.
constexpr QSize kDesignedSize(219, 81);
// Captions are rewritten only up to this tick; with 60 countdown ticks acceptance comes first.
constexpr int kLastCaptionTick = 100;

QString CountdownCaption(int secondsLeft) { return QStringLiteral("OK (%1)").arg(secondsLeft); }

}  // namespace

// OK starts showing the full count, "OK (60)".
TForm3::TForm3(QWidget* parent, std::chrono::milliseconds tick)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      ok_(new QPushButton(CountdownCaption(kCountdownTicks), this)),
      cancel_(new QPushButton(QStringLiteral("Отказ"), this)) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QApplication::applicationDisplayName());

  auto* picture = new QLabel(this);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  auto* question = new QLabel(QStringLiteral("Изключване на компютъра?"), this);
  question->setObjectName(QStringLiteral("Label1"));
  question->setTextFormat(Qt::PlainText);
  question->setAlignment(Qt::AlignCenter);
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  top->addWidget(question, 1);

  ok_->setObjectName(QStringLiteral("OKBtn"));
  ExcludeFromTranslation(*ok_);  // its caption is the countdown
  ok_->setDefault(true);
  cancel_->setObjectName(QStringLiteral("CancelBtn"));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->addLayout(top);
  layout->addLayout(buttons);

  timer1_.setInterval(tick);
  connect(&timer1_, &QTimer::timeout, this, &TForm3::Timer1Timer);
  // Translated before the size is fixed, so the size fits the question in the current language.
  TranslateForm(*this);
  // The designed size, or what the question needs in this language and font.
  setFixedSize(sizeHint().expandedTo(kDesignedSize));
}

void TForm3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ticks_ = 0;
  timer1_.start();
}

void TForm3::hideEvent(QHideEvent* event) {
  timer1_.stop();
  QDialog::hideEvent(event);
}

// Traced: tick 1 shows "OK (59)", tick 59 "OK (1)", tick 60 "OK", and tick 61 accepts, 61 ticks
// after showing.
void TForm3::Timer1Timer() {
  ++ticks_;
  if (ticks_ == kCountdownTicks) {
    ok_->setText(QStringLiteral("OK"));
  } else if (ticks_ <= kLastCaptionTick) {
    ok_->setText(CountdownCaption(kCountdownTicks - ticks_));
  }
  if (ticks_ > kCountdownTicks) accept();
}
