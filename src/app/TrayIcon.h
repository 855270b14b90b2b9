#pragma once

#include <QList>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

class QAction;
class QMenu;

// The notification-area icon: the normal or the attention set of frames,
// stepped every 500 ms while cycling, the hint, the menu with its default
// (bold) item, and balloons.
class TTrayIcon : public QObject {
  Q_OBJECT

 public:
  static constexpr int kFrameMilliseconds = 500;

  TTrayIcon(QMenu* menu, QObject* parent = nullptr);

  // Without cycling the set's first frame stands still.
  void SetIconSet(bool attention, bool cycling);
  void SetHint(const QString& hint);
  void SetDefaultItem(QAction* item);
  void ShowBalloon(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int seconds);

  bool Attention() const { return attention_; }
  bool Cycling() const { return cycling_.isActive(); }
  int Frame() const { return frame_; }
  QString Hint() const { return icon_.toolTip(); }
  QMenu* Menu() const { return menu_; }

 signals:
  void Clicked();
  void BalloonClicked();

 private:
  void NextFrame();

  QSystemTrayIcon icon_;
  QMenu* menu_;
  QList<QIcon> normalFrames_;
  QList<QIcon> attentionFrames_;
  bool attention_ = false;
  int frame_ = 0;
  QTimer cycling_;
};
