/*
 * Wraps a system tray icon that shows one of two frame lists, stepping through the chosen list on
 * a timer while cycling. It forwards a plain click and a balloon click as its own signals.
 * SetIconSet always returns to frame 0, so NextFrame indexes the list chosen last.
 */
#include "app/TrayIcon.h"

#include <QMenu>

#include "app/ProgramIcons.h"
#include "runs/ArchiverView.h"

TTrayIcon::TTrayIcon(QMenu* menu, QObject* parent)
    : QObject(parent), menu_(menu), normalFrames_(TrayFrames(false)), attentionFrames_(TrayFrames(true)) {
  icon_.setContextMenu(menu_);
  icon_.setToolTip(QString::fromUtf8(kProgramTitle));
  cycling_.setInterval(kFrameMilliseconds);
  connect(&cycling_, &QTimer::timeout, this, &TTrayIcon::NextFrame);
  connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) emit Clicked();
  });
  connect(&icon_, &QSystemTrayIcon::messageClicked, this, &TTrayIcon::BalloonClicked);
  SetIconSet(false, false);
  icon_.show();
}

void TTrayIcon::SetIconSet(bool attention, bool cycling) {
  attention_ = attention;
  frame_ = 0;
  icon_.setIcon((attention_ ? attentionFrames_ : normalFrames_).front());
  if (cycling) {
    cycling_.start();
  } else {
    cycling_.stop();
  }
}

void TTrayIcon::NextFrame() {
  const QList<QIcon>& frames = attention_ ? attentionFrames_ : normalFrames_;
  // Wraps around: with four frames the index runs 0, 1, 2, 3, 0.
  frame_ = (frame_ + 1) % static_cast<int>(frames.size());
  icon_.setIcon(frames[frame_]);
}

void TTrayIcon::SetHint(const QString& hint) {
  // Setting an unchanged tooltip is skipped, as the hint may be set on every status update.
  if (hint != icon_.toolTip()) icon_.setToolTip(hint);
}

void TTrayIcon::SetDefaultItem(QAction* item) { menu_->setDefaultAction(item); }

void TTrayIcon::ShowBalloon(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                            int seconds) {
  // showMessage takes milliseconds, so 5 seconds becomes 5000.
  icon_.showMessage(title, text, icon, seconds * 1000);
}
