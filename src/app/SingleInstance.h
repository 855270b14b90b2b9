#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

// One running copy per user and executable file name. A later copy hands its
// arguments to the running one, which is told through InstanceStarted.
class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit TSingleInstance(QString serverName, QObject* parent = nullptr);

  // In the user's runtime folder, named after the user id and the
  // executable's file name, so copies started from other folders count too.
  static QString ServerNameForThisProgram();

  enum class Role { First, Second };
  // Second: a running copy took the arguments and this copy is to end. First:
  // this copy is now the running one (or copies cannot be told apart here, as
  // when the runtime folder cannot be written, and it runs all the same).
  Role Claim(const QStringList& arguments);

 signals:
  void InstanceStarted();

 private:
  bool HandOverToRunningCopy(const QStringList& arguments);
  void AcceptCopy();

  QString serverName_;
  QLocalServer server_;
};
