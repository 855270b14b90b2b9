#pragma once

#include <QDockWidget>

class QLabel;

// The dockable panel " Информация": disk-space figures, the archives the next
// run deletes, and the start of the next run with its countdown.
class TInfoPanel : public QDockWidget {
  Q_OBJECT

 public:
  static constexpr int kDockedWidth = 183;

  explicit TInfoPanel(QWidget* parent = nullptr);

  QLabel* lbFree;
  QLabel* lbGranted;
  QLabel* lbNeeded;
  QLabel* lbDeleteHeading;
  QLabel* lbDelete;
  QLabel* lbTime;
  QLabel* lbElapsed;
  // How many archives wait for their second copy; empty when none.
  QLabel* lbOffsiteWaiting;

  // Without a planned run the start's words take the whole row: no captions
  // and no countdown.
  void ShowPlannedTimes(bool planned);
  bool TimesPlanned() const { return planned_; }

 signals:
  // The user closed the panel with its close button.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* lbTimeCaption_ = nullptr;
  QLabel* lbElapsedCaption_ = nullptr;
  bool planned_ = true;
};
