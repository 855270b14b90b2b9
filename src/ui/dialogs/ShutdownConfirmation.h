#pragma once

#include <QDialog>
#include <QTimer>

class QPushButton;

// TForm3 asks "Изключване на компютъра?" and confirms by itself when the
// countdown on its OK button has run out: a minute to object.
class TForm3 : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kCountdownTicks = 60;

  // The tick is a second; tests give a shorter one.
  explicit TForm3(QWidget* parent = nullptr, std::chrono::milliseconds tick = std::chrono::seconds(1));

  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  int Ticks() const { return ticks_; }

  void Timer1Timer();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer timer1_;
  int ticks_ = 0;
  QPushButton* ok_;
  QPushButton* cancel_;
};
