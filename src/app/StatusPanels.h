#pragma once

#include <QMap>
#include <QObject>
#include <QPixmap>

#include "runs/ArchiverView.h"

class QLabel;
class QProgressBar;
class QStatusBar;
class TElidedStatusLabel;

// The three panels of the status bar: the number of catalogue entries, the
// total size (where the progress bar shows during a run), and the run status
// or the selected archive's comment with its image.
class TStatusPanels : public QObject {
 public:
  static constexpr int kCountWidth = 90;
  static constexpr int kSizeWidth = 140;

  explicit TStatusPanels(QStatusBar& bar);

  void ShowTotals(const QString& fileCount, const QString& totalSize);
  void ShowProgressBar(bool shown);
  void SetProgress(int position, int maximum);
  // The panel is painted at once, as long work shows its steps here.
  void ShowStatus(const QString& text, bool red, StatusImage image);

  QString CountText() const;
  QString StatusText() const;
  bool StatusIsRed() const { return red_; }
  bool StatusHasImage() const;
  QProgressBar* ProgressBar() const { return progress_; }
  TElidedStatusLabel& StatusLabel() const { return *statusText_; }

 private:
  QLabel* count_;
  QLabel* size_;
  QProgressBar* progress_;
  QLabel* statusImage_;
  TElidedStatusLabel* statusText_;
  // Rendered once: a run shows its status several times a second.
  QMap<StatusImage, QPixmap> images_;
  StatusImage image_ = StatusImage::None;
  bool red_ = false;
};
