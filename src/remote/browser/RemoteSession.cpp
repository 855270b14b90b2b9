#include "remote/browser/RemoteSession.h"

#include <QEventLoop>
#include <QThread>
#include <exception>
#include <thread>

#include "remote/RemoteError.h"

// What the worker of a call and the window's thread share.
struct TRemoteSession::TWait {
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Ended = false;  // the window's thread no longer waits for the call
  std::optional<bool> Answer;
};

TRemoteSession::TRemoteSession() = default;

TRemoteSession::~TRemoteSession() = default;

void TRemoteSession::SetBusy(bool busy) {
  busy_ = busy;
  emit BusyChanged(busy);
}

void TRemoteSession::Run(const std::function<void()>& work) {
  if (busy_) throw ERemoteError("another request to the server is under way");
  wait_ = std::make_shared<TWait>();
  SetBusy(true);
  QEventLoop loop;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // The loop also ends when the program quits; the call then ends within the
  // time-out, and a question it still waits for is answered no.
  {
    const std::lock_guard lock(wait_->Mutex);
    wait_->Ended = true;
  }
  wait_->Changed.notify_all();
  worker.join();
  wait_.reset();
  SetBusy(false);
  if (failure) std::rethrow_exception(failure);
}

bool TRemoteSession::Ask(const std::function<bool()>& question) {
  const std::shared_ptr<TWait> wait = wait_;
  if (!wait || QThread::currentThread() == thread()) return question();
  QMetaObject::invokeMethod(
      this,
      [wait, question] {
        {
          const std::lock_guard lock(wait->Mutex);
          if (wait->Ended) return;
        }
        bool answer = false;
        try {
          answer = question();
        } catch (...) {
          // No exception crosses the event loop; an unanswered question is a no.
        }
        {
          const std::lock_guard lock(wait->Mutex);
          wait->Answer = answer;
        }
        wait->Changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(wait->Mutex);
  wait->Changed.wait(lock, [&] { return wait->Answer.has_value() || wait->Ended; });
  return std::exchange(wait->Answer, std::nullopt).value_or(false);
}
