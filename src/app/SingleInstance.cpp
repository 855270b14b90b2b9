#include "app/SingleInstance.h"

#include <unistd.h>

#include <QDataStream>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include "platform/ProgramFolder.h"

namespace {

constexpr int kConnectMilliseconds = 1000;

}  // namespace

TSingleInstance::TSingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
  // Only this user may reach the running copy.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::AcceptCopy);
}

QString TSingleInstance::ServerNameForThisProgram() {
  const QString executable = QFileInfo(QString::fromStdString(platform::ExecutablePath())).fileName();
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return folder + QStringLiteral("/%1-%2").arg(getuid()).arg(executable);
}

bool TSingleInstance::HandOverToRunningCopy(const QStringList& arguments) {
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (!socket.waitForConnected(kConnectMilliseconds)) return false;
  QDataStream message(&socket);
  message << arguments;
  socket.flush();
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMilliseconds);
  return true;
}

TSingleInstance::Role TSingleInstance::Claim(const QStringList& arguments) {
  if (HandOverToRunningCopy(arguments)) return Role::Second;
  if (!server_.listen(serverName_) && server_.serverError() == QAbstractSocket::AddressInUseError) {
    // A copy that started at the same moment may have taken the name.
    if (HandOverToRunningCopy(arguments)) return Role::Second;
    // Nobody answers: the socket was left by a copy that was killed.
    QLocalServer::removeServer(serverName_);
    server_.listen(serverName_);
  }
  return Role::First;
}

void TSingleInstance::AcceptCopy() {
  while (QLocalSocket* copy = server_.nextPendingConnection()) {
    // The arguments of the later copy are not used.
    connect(copy, &QLocalSocket::readyRead, copy, [copy] { copy->readAll(); });
    connect(copy, &QLocalSocket::disconnected, copy, &QObject::deleteLater);
    emit InstanceStarted();
  }
}
