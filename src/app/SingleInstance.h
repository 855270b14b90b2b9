#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

// One running copy per user and program folder. A later copy hands its
// arguments to the running one: a plain start shows it (InstanceStarted), a
// START asks it for an archive (StartRequested), whose outcome goes back on
// the same connection.
//
// The copies meet at a socket of the abstract namespace, which needs no
// folder, so a copy from cron (no XDG_RUNTIME_DIR) finds the desktop's. Any
// local user could bind such a name, so each side checks the other's user
// id: a stranger is never told anything, and a name a stranger took is
// passed over for the next one of a short series.
class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit TSingleInstance(QString serverName, QObject* parent = nullptr);

  // Named after the user id and the program folder (as the system resolves
  // it), so two configurations are two programs, and one folder started
  // through two executable names is one.
  static QString ServerNameFor(const std::string& programFolder);

  enum class Role { First, Second };
  // Second: a running copy took the arguments and this copy is to end. First:
  // this copy is now the running one (or every name of the series is taken by
  // strangers, and it runs all the same).
  Role Claim(const QStringList& arguments);
  // The name this copy answers at; empty when it does not.
  QString ListeningName() const { return server_.isListening() ? server_.serverName() : QString(); }
  // After Claim answered Second: the connection to the running copy, open
  // until this object goes.
  QLocalSocket& RunningCopy() const { return *runningCopy_; }

 signals:
  void InstanceStarted();
  // The later copy waits on laterCopy for the answer (TStartRequest).
  void StartRequested(QLocalSocket* laterCopy);

 private:
  // True when a copy of this user answered at the name and took the arguments.
  bool HandOverToRunningCopy(const QString& name, const QStringList& arguments);
  void AcceptCopy();
  void ReadArguments(QLocalSocket* copy);

  QString serverName_;
  QLocalServer server_;
  std::unique_ptr<QLocalSocket> runningCopy_;
};
