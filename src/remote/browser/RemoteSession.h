#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "remote/FtpClient.h"
#include "remote/SftpClient.h"

// The settings dialog's own connection, which its remote browsers borrow.
// A call on the clients runs on a worker thread while the caller's event loop
// goes on, so the windows stay drawn and a silent server freezes nothing.
// While a call runs the session is busy: the windows start no other call and
// must not end the connection or free the clients.
class TRemoteSession : public QObject {
  Q_OBJECT

 public:
  TRemoteSession();
  ~TRemoteSession() override;

  TSftpClient Sftp;
  TFtpClient Ftp;

  bool Busy() const { return busy_; }

  // Runs the work on the clients and hands back its result, or throws what
  // it threw. Throws ERemoteError when a call is under way already.
  template <class Work>
  auto Call(Work work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
      Run(work);
    } else {
      std::optional<Result> result;
      Run([&] { result.emplace(work()); });
      return std::move(*result);
    }
  }

  // From inside a call: asks the question on the window's thread and waits
  // for the answer. False when the call's wait ended first (the program ends).
  bool Ask(const std::function<bool()>& question);

 signals:
  void BusyChanged(bool busy);

 private:
  struct TWait;
  void Run(const std::function<void()>& work);
  void SetBusy(bool busy);

  bool busy_ = false;
  std::shared_ptr<TWait> wait_;  // of the call under way
};
