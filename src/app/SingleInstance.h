#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

// One running copy per user and executable file name. A later copy hands its
// arguments to the running one, which is told through InstanceStarted.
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

  // Named after the user id and the executable's file name, so copies started
  // from other folders count too.
  static QString ServerNameForThisProgram();

  enum class Role { First, Second };
  // Second: a running copy took the arguments and this copy is to end. First:
  // this copy is now the running one (or every name of the series is taken by
  // strangers, and it runs all the same).
  Role Claim(const QStringList& arguments);
  // The name this copy answers at; empty when it does not.
  QString ListeningName() const { return server_.isListening() ? server_.serverName() : QString(); }

 signals:
  void InstanceStarted();

 private:
  // True when a copy of this user answered at the name and took the arguments.
  bool HandOverToRunningCopy(const QString& name, const QStringList& arguments);
  void AcceptCopy();

  QString serverName_;
  QLocalServer server_;
};
