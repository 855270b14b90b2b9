#include "app/StatusPanels.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

namespace {

constexpr int kImageSize = 16;

QLabel* Panel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFrameShape(QFrame::StyledPanel);
  label->setFrameShadow(QFrame::Sunken);
  return label;
}

}  // namespace

TStatusPanels::TStatusPanels(QStatusBar& bar)
    : QObject(&bar),
      count_(Panel(&bar)),
      size_(Panel(&bar)),
      progress_(new QProgressBar(&bar)),
      statusImage_(new QLabel(&bar)),
      statusText_(new QLabel(&bar)) {
  count_->setFixedWidth(kCountWidth);
  bar.addWidget(count_);

  // The progress bar shares the size panel's cell and covers it while shown.
  auto* sizePanel = new QWidget(&bar);
  sizePanel->setFixedWidth(kSizeWidth);
  auto* sizeLayout = new QGridLayout(sizePanel);
  sizeLayout->setContentsMargins(0, 0, 0, 0);
  sizeLayout->addWidget(size_, 0, 0);
  sizeLayout->addWidget(progress_, 0, 0);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->hide();
  bar.addWidget(sizePanel);

  auto* statusPanel = new QFrame(&bar);
  statusPanel->setFrameShape(QFrame::StyledPanel);
  statusPanel->setFrameShadow(QFrame::Sunken);
  auto* statusLayout = new QHBoxLayout(statusPanel);
  statusLayout->setContentsMargins(2, 0, 2, 0);
  statusImage_->setFixedSize(kImageSize, kImageSize);
  statusLayout->addWidget(statusImage_);
  statusLayout->addWidget(statusText_, 1);
  bar.addWidget(statusPanel, 1);
}

void TStatusPanels::ShowTotals(const QString& fileCount, const QString& totalSize) {
  count_->setText(fileCount);
  size_->setText(totalSize);
}

void TStatusPanels::ShowProgressBar(bool shown) {
  progress_->setVisible(shown);
}

void TStatusPanels::SetProgress(int position, int maximum) {
  progress_->setMaximum(maximum);
  progress_->setValue(position);
  progress_->repaint();
}

void TStatusPanels::ShowStatus(const QString& text, bool red, const QIcon& image) {
  red_ = red;
  statusText_->setText(text);
  statusText_->setStyleSheet(red ? QStringLiteral("color: red;") : QString());
  statusImage_->setPixmap(image.isNull() ? QPixmap() : image.pixmap(kImageSize, kImageSize));
  statusText_->repaint();
  statusImage_->repaint();
}

QString TStatusPanels::CountText() const { return count_->text(); }
QString TStatusPanels::StatusText() const { return statusText_->text(); }
bool TStatusPanels::StatusHasImage() const { return !statusImage_->pixmap().isNull(); }
