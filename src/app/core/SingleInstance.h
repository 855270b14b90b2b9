#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

// One running copy per user and program folder. A later copy hands its
// arguments to the running one: a plain start shows it (InstanceStarted), a
// START asks it for an archive (StartRequested), whose outcome goes back on
// the same connection. A running copy without a window (a START from cron)
// cannot show itself: it gives its place to a plain start, which comes up
// as the running copy while the START's run goes on (the archive folder's
// lock keeps the two runs apart).
//
// The copies meet at a socket in the user's runtime folder, which no one
// else can enter, and each connection's user is checked all the same. The
// running copy holds a lock beside the socket for its whole life, so two
// copies starting at once never both listen, and a later copy knows to wait
// for a copy that is starting or ending.
class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  // runtimeFolder: where the copies meet (platform::UserRuntimeFolder), or
  // empty when there is no safe place; then every copy runs alone.
  TSingleInstance(const std::string& programFolder, const std::string& runtimeFolder, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // Named after the program folder's bytes as the system resolves them, so
  // two configurations are two programs, and one folder started through two
  // executable names or links is one.
  static std::string SocketNameFor(const std::string& programFolder);

  enum class Role { First, Second };
  // Second: a running copy took the arguments and this copy is to end (or a
  // running copy holds the lock and never listened). First: this copy is now
  // the running one; later copies wait until it listens.
  Role Claim(const QStringList& arguments);
  // Claim for a plain start of the tray program: a running copy that has no
  // window to show gives its place, and this copy takes it.
  Role ClaimToShow(const QStringList& arguments);
  // Before Listen: this copy has no window, and gives its place to a plain start.
  void YieldToPlainStarts() { yieldsToPlainStarts_ = true; }
  // After Claim answered First, once this copy can serve later ones (and a
  // signal to end no longer kills it): false when it cannot listen.
  bool Listen();
  // The socket this copy answers at; empty when it does not.
  QString ListeningName() const { return server_.isListening() ? server_.fullServerName() : QString(); }
  // After Claim answered Second: the connection to the running copy, open
  // until this object goes or the next Claim; null when none answered.
  QLocalSocket* RunningCopy() const { return runningCopy_.get(); }
  // The program is ending: no later copy is let in, and those whose request
  // was not begun are let go, to find the next copy or run by themselves.
  void StopListening();

 signals:
  void InstanceStarted();
  // The later copy waits on laterCopy for the answer (TStartRequest). Sent
  // from the event loop, never from inside the socket's own signal: the run
  // it starts pumps events, and the socket may end meanwhile.
  void StartRequested(QLocalSocket* laterCopy);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool TakeLock();
  // True when a copy of this user answered and took the arguments.
  bool HandOverToRunningCopy(const QStringList& arguments);
  void AcceptCopy();
  void ReadArguments(QLocalSocket* copy);
  // After Claim answered Second for a plain start: true when the running
  // copy gave its place up.
  bool RunningCopyYielded();
  // No later copy is let in, and the lock goes to the next copy that claims it.
  void GiveUpPlace();
  void Serve(const QPointer<QLocalSocket>& copy, const QStringList& arguments);

  std::string socketPath_;  // empty: no safe place to meet
  std::string lockPath_;
  int lockFd_ = -1;
  bool holdsLock_ = false;
  bool stopped_ = false;
  bool yieldsToPlainStarts_ = false;
  QLocalServer server_;
  std::unique_ptr<QLocalSocket> runningCopy_;
  // Connections whose request is read but not yet begun.
  std::vector<QPointer<QLocalSocket>> waiting_;
};
