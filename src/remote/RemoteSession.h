#pragma once

#include <QObject>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "remote/FtpClient.h"
#include "remote/SftpClient.h"

// The clients a call works on.
struct TRemoteClients {
  TSftpClient Sftp;
  TFtpClient Ftp;

  // From any thread: every wait for the server ends at once.
  void GiveUp() {
    Sftp.GiveUp();
    Ftp.GiveUp();
  }
};

// Thrown by a call the window gave up (Abandon).
class ERemoteCallAbandoned : public std::runtime_error {
 public:
  ERemoteCallAbandoned() : std::runtime_error("the request to the server was given up") {}
};

// The settings dialog's own connection, which its remote browsers borrow.
// A call on the clients runs on a worker thread while the caller's event loop
// goes on, so the windows stay drawn and a silent server freezes nothing.
// While a call runs the session is busy: the windows start no other call and
// read nothing of the clients.
class TRemoteSession : public QObject {
  Q_OBJECT

  // First: the references below are bound to it.
  std::shared_ptr<TRemoteClients> clients_;

 public:
  TRemoteSession();
  ~TRemoteSession() override;

  // For the window's thread, while no call runs.
  TSftpClient& Sftp;
  TFtpClient& Ftp;

  bool Busy() const { return busy_; }
  // A call was given up: the session serves no more calls and stays busy.
  bool Abandoned() const { return abandoned_; }

  // Runs the work on the clients and hands back its result, or throws what
  // it threw. The work keeps what it uses by value: a call given up goes on
  // without the window until the server's time-out ends it. Throws
  // ERemoteError when a call is under way already.
  template <class Work>
  auto Call(Work work) -> std::invoke_result_t<Work&, TRemoteClients&> {
    using Result = std::invoke_result_t<Work&, TRemoteClients&>;
    if constexpr (std::is_void_v<Result>) {
      Run([work = std::move(work)](TRemoteClients& clients) mutable { work(clients); });
    } else {
      auto result = std::make_shared<std::optional<Result>>();
      Run([work = std::move(work), result](TRemoteClients& clients) mutable { result->emplace(work(clients)); });
      return std::move(**result);
    }
  }

  // The call under way returns at once with ERemoteCallAbandoned; its
  // connection is cut, so its worker ends soon, and the clients live until
  // it has. The program's end waits a little for such workers.
  void Abandon();

  // From inside a call: asks the question on the window's thread and waits
  // for the answer. False when the call's wait ended first (the call was
  // given up or the program ends). On the window's thread it just asks.
  static bool Ask(const std::function<bool()>& question);

 signals:
  void BusyChanged(bool busy);

 private:
  struct TCall;
  void Run(std::function<void(TRemoteClients&)> work);
  void SetBusy(bool busy);

  bool busy_ = false;
  bool abandoned_ = false;
  std::shared_ptr<TCall> call_;  // the call under way
  // The call the worker on this thread runs, for Ask.
  static thread_local std::shared_ptr<TCall> workerCall_;
};
