#include "remote/RemoteSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdlib>
#include <thread>

#include "remote/RemoteError.h"

// What the worker of a call and the window's thread share.
struct TRemoteSession::TCall {
  std::mutex Mutex;
  std::condition_variable Changed;
  QEventLoop* Loop = nullptr;  // while the window's thread waits in it
  bool Finished = false;       // the work returned or threw
  bool Ended = false;          // the window's thread no longer waits for the call
  std::exception_ptr Failure;
  std::optional<bool> Answer;
};

thread_local std::shared_ptr<TRemoteSession::TCall> TRemoteSession::workerCall_;

namespace {

// The most the program's end waits for the workers of calls given up.
constexpr std::chrono::seconds kLongestWaitAtTheEnd{5};

// The workers still running. A worker of a call given up that is still in the
// server's libraries while the program's end tears them down would crash it:
// the end waits for them. Never destroyed, as a late worker still counts here.
struct TRunningWorkers {
  std::mutex Mutex;
  std::condition_variable Ended;
  int Count = 0;
};

TRunningWorkers& RunningWorkers() {
  static auto* workers = new TRunningWorkers;
  return *workers;
}

void WaitForRunningWorkers() {
  TRunningWorkers& workers = RunningWorkers();
  std::unique_lock lock(workers.Mutex);
  workers.Ended.wait_for(lock, kLongestWaitAtTheEnd, [&] { return workers.Count == 0; });
}

}  // namespace

TRemoteSession::TRemoteSession()
    : clients_(std::make_shared<TRemoteClients>()), Sftp(clients_->Sftp), Ftp(clients_->Ftp) {}

TRemoteSession::~TRemoteSession() = default;

void TRemoteSession::SetBusy(bool busy) {
  busy_ = busy;
  emit BusyChanged(busy);
}

void TRemoteSession::Run(std::function<void(TRemoteClients&)> work) {
  if (busy_) throw ERemoteError("another request to the server is under way");
  const auto call = std::make_shared<TCall>();
  call_ = call;
  SetBusy(true);
  QEventLoop loop;
  call->Loop = &loop;
  TRunningWorkers& workers = RunningWorkers();
  {
    const std::lock_guard lock(workers.Mutex);
    ++workers.Count;
  }
  // The worker owns what it uses, the clients included: a call given up
  // goes on without the window.
  std::thread worker([call, clients = clients_, work = std::move(work), &workers]() mutable {
    workerCall_ = call;
    try {
      work(*clients);
    } catch (...) {
      call->Failure = std::current_exception();
    }
    // Let go here, before the count says this worker is done: the last
    // owner of the clients closes them.
    work = nullptr;
    clients.reset();
    workerCall_.reset();
    {
      const std::lock_guard lock(call->Mutex);
      call->Finished = true;
      if (call->Loop != nullptr) QMetaObject::invokeMethod(call->Loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    const std::lock_guard lock(workers.Mutex);
    --workers.Count;
    workers.Ended.notify_all();
  });
  // The loop ends when the work is done, when the window gives the call up,
  // or when the program quits.
  loop.exec();
  bool finished = false;
  {
    const std::lock_guard lock(call->Mutex);
    call->Loop = nullptr;
    call->Ended = true;
    finished = call->Finished;
  }
  // A question the call still waits for is answered no.
  call->Changed.notify_all();
  call_.reset();
  if (!finished && abandoned_) {
    worker.detach();
    throw ERemoteCallAbandoned();
  }
  // The program quits: the call ends within its time-out.
  worker.join();
  SetBusy(false);
  if (call->Failure) std::rethrow_exception(call->Failure);
}

void TRemoteSession::Abandon() {
  if (!call_) return;
  // Registered after the libraries' own clean-up, so run before it.
  [[maybe_unused]] static const int waiting = std::atexit(WaitForRunningWorkers);
  abandoned_ = true;
  clients_->GiveUp();
  const std::lock_guard lock(call_->Mutex);
  if (call_->Loop != nullptr) call_->Loop->quit();
}

bool TRemoteSession::Ask(const std::function<bool()>& question) {
  const std::shared_ptr<TCall> call = workerCall_;
  if (!call) return question();
  {
    const std::lock_guard guard(call->Mutex);
    if (call->Ended) return false;
    // The question runs only while the window's thread still waits for the
    // call, so the windows it names exist.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call, question] {
          {
            const std::lock_guard lock(call->Mutex);
            if (call->Ended) return;
          }
          bool answer = false;
          try {
            answer = question();
          } catch (...) {
            // No exception crosses the event loop; an unanswered question is a no.
          }
          {
            const std::lock_guard lock(call->Mutex);
            call->Answer = answer;
          }
          call->Changed.notify_all();
        },
        Qt::QueuedConnection);
  }
  std::unique_lock lock(call->Mutex);
  call->Changed.wait(lock, [&] { return call->Answer.has_value() || call->Ended; });
  return std::exchange(call->Answer, std::nullopt).value_or(false);
}
