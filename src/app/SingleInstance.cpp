#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDataStream>
#include <QFileInfo>
#include <QLocalSocket>

#include "platform/ProgramFolder.h"

namespace {

constexpr int kConnectMilliseconds = 1000;
// Names a stranger would have to take first to keep this program from
// telling its copies apart.
constexpr int kNamesInSeries = 8;

// The user the process at the other end of a local socket runs as.
bool IsThisUser(qintptr descriptor) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         peer.uid == getuid();
}

QString NameInSeries(const QString& serverName, int index) {
  return index == 0 ? serverName : serverName + QStringLiteral("-%1").arg(index);
}

}  // namespace

TSingleInstance::TSingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
  server_.setSocketOptions(QLocalServer::AbstractNamespaceOption);
  connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::AcceptCopy);
}

QString TSingleInstance::ServerNameForThisProgram() {
  const QString executable = QFileInfo(QString::fromStdString(platform::ExecutablePath())).fileName();
  return QStringLiteral("nolt2-%1-%2").arg(getuid()).arg(executable);
}

TSingleInstance::Answer TSingleInstance::HandOverToRunningCopy(const QString& name, const QStringList& arguments) {
  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(name);
  if (!socket.waitForConnected(kConnectMilliseconds)) return Answer::None;
  if (!IsThisUser(socket.socketDescriptor())) return Answer::Stranger;
  QDataStream message(&socket);
  message << arguments;
  socket.flush();
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMilliseconds);
  return Answer::OurCopy;
}

TSingleInstance::Role TSingleInstance::Claim(const QStringList& arguments) {
  for (int index = 0; index < kNamesInSeries; ++index) {
    const QString name = NameInSeries(serverName_, index);
    Answer answer = HandOverToRunningCopy(name, arguments);
    if (answer == Answer::None) {
      if (server_.listen(name)) return Role::First;
      // A copy that started at the same moment may have taken the name.
      answer = HandOverToRunningCopy(name, arguments);
    }
    if (answer == Answer::OurCopy) return Role::Second;
  }
  return Role::First;
}

void TSingleInstance::AcceptCopy() {
  while (QLocalSocket* copy = server_.nextPendingConnection()) {
    if (!IsThisUser(copy->socketDescriptor())) {
      copy->abort();
      copy->deleteLater();
      continue;
    }
    connect(copy, &QLocalSocket::disconnected, copy, &QObject::deleteLater);
    // The arguments of the later copy are not used.
    connect(copy, &QLocalSocket::readyRead, copy, [copy] { copy->readAll(); });
    emit InstanceStarted();
  }
}
