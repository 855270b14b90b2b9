/*
 * Builds the status bar's three cells once and then updates them in place. The first is the count
 * label. The second holds the size label with a hidden progress bar stacked over it in one grid
 * cell. The third is a framed row with an image and an elided text that stretches over the rest of
 * the bar. Status images are rendered in the constructor, and the last colour and image are
 * remembered, so a repeated ShowStatus touches only what changed.
 */
#include "app/StatusPanels.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include "app/ElidedStatusLabel.h"
#include "app/ProgramIcons.h"

namespace {

// Both the size the icons are rendered at and the fixed size of the image label, so a pixmap fills
// the label exactly.
constexpr int kImageSize = 16;

// Comments and translated patterns are shown as they are, never as markup.
QLabel* PlainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* Panel(QWidget* parent) {
  auto* label = PlainLabel(parent);
  label->setFrameShape(QFrame::StyledPanel);
  label->setFrameShadow(QFrame::Sunken);
  return label;
}

// StatusImage::None has no entry, so images_.value(None) gives a null pixmap, which clears the
// image label; StatusHasImage then answers false.
QMap<StatusImage, QPixmap> RenderStatusImages() {
  QMap<StatusImage, QPixmap> images;
  const auto render = [](const char* name) { return NamedIcon(QString::fromLatin1(name)).pixmap(kImageSize, kImageSize); };
  images.insert(StatusImage::Working, render("status-working"));
  images.insert(StatusImage::Error, render("status-error"));
  images.insert(StatusImage::Success, render("status-success"));
  images.insert(StatusImage::Downloading, render("status-downloading"));
  return images;
}

}  // namespace

TStatusPanels::TStatusPanels(QStatusBar& bar)
    : QObject(&bar),
      count_(Panel(&bar)),
      size_(Panel(&bar)),
      progress_(new QProgressBar(&bar)),
      statusImage_(new QLabel(&bar)),
      statusText_(new TElidedStatusLabel(&bar)),
      images_(RenderStatusImages()) {
  // The designed widths, or what a long total needs.
  count_->setMinimumWidth(kCountWidth);
  bar.addWidget(count_);

  // The progress bar shares the size panel's cell and covers it while shown.
  auto* sizePanel = new QWidget(&bar);
  sizePanel->setMinimumWidth(kSizeWidth);
  auto* sizeLayout = new QGridLayout(sizePanel);
  sizeLayout->setContentsMargins(0, 0, 0, 0);
  sizeLayout->addWidget(size_, 0, 0);
  // Both widgets share cell (0,0); the progress bar, added second, lies over the size label
  // whenever it is shown.
  sizeLayout->addWidget(progress_, 0, 0);
  // The 100 holds only until the first SetProgress sets its own maximum.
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
  // A run may report the same step many times; an unchanged position and maximum cost no repaint.
  if (progress_->maximum() == maximum && progress_->value() == position) return;
  progress_->setMaximum(maximum);
  progress_->setValue(position);
  // repaint() paints now rather than when the event loop next runs, which long work may delay.
  progress_->repaint();
}

void TStatusPanels::ShowStatus(const QString& text, bool red, StatusImage image) {
  // Only what changed is set: a style sheet or a picture costs more than the text.
  if (red != red_) statusText_->setStyleSheet(red ? QStringLiteral("color: red;") : QString());
  // Kept even when unchanged, so the next call compares against what is actually shown.
  red_ = red;
  if (image != image_) statusImage_->setPixmap(images_.value(image));
  image_ = image;
  // The label keeps the whole text and elides it for display, which is why StatusText reads
  // FullText and not the shown text.
  statusText_->SetFullText(text);
  statusText_->repaint();
  statusImage_->repaint();
}

QString TStatusPanels::CountText() const { return count_->text(); }
QString TStatusPanels::StatusText() const { return statusText_->FullText(); }
bool TStatusPanels::StatusHasImage() const { return !statusImage_->pixmap().isNull(); }
