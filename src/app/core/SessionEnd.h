#pragma once

#include <QObject>
#include <QSocketNotifier>

// The process got SIGTERM or SIGHUP (a logout or shutdown sends them): the
// program then ends without a question. Make one, before anything else can
// receive those signals. The windows also connect the session manager's
// request to save (logout, shutdown) to Ending.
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
