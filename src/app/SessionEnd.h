#pragma once

#include <QObject>
#include <QSocketNotifier>

// The session is ending: the session manager asks to save (logout, shutdown)
// or the process got SIGTERM or SIGHUP. The program then ends without a
// question. Make one, before anything else can receive those signals.
class TSessionEnd : public QObject {
  Q_OBJECT

 public:
  explicit TSessionEnd(QObject* parent = nullptr);
  ~TSessionEnd() override;

 signals:
  void Ending();

 private:
  void SignalArrived();

  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
};
