#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QFileInfo>

#include "app/ProgramExitCode.h"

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

QString TSingleInstance::ServerNameFor(const std::string& programFolder) {
  const QFileInfo folder(QString::fromStdString(programFolder));
  const QString resolved = folder.canonicalFilePath().isEmpty() ? folder.absoluteFilePath() : folder.canonicalFilePath();
  // Short enough for a socket name however long the path.
  const QByteArray digest = QCryptographicHash::hash(resolved.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return QStringLiteral("nolt2-%1-%2").arg(getuid()).arg(QString::fromLatin1(digest));
}

bool TSingleInstance::HandOverToRunningCopy(const QString& name, const QStringList& arguments) {
  auto socket = std::make_unique<QLocalSocket>();
  socket->setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket->connectToServer(name);
  // A stranger's socket is told nothing.
  if (!socket->waitForConnected(kConnectMilliseconds) || !IsThisUser(socket->socketDescriptor())) return false;
  QDataStream message(socket.get());
  message << arguments;
  socket->waitForBytesWritten(kConnectMilliseconds);
  runningCopy_ = std::move(socket);
  return true;
}

TSingleInstance::Role TSingleInstance::Claim(const QStringList& arguments) {
  // The running copy may answer at any name of the series: a stranger may
  // have held the earlier ones when it started.
  for (int index = 0; index < kNamesInSeries; ++index) {
    if (HandOverToRunningCopy(NameInSeries(serverName_, index), arguments)) return Role::Second;
  }
  for (int index = 0; index < kNamesInSeries; ++index) {
    const QString name = NameInSeries(serverName_, index);
    if (server_.listen(name)) return Role::First;
    // A copy that started at the same moment may have taken the name.
    if (HandOverToRunningCopy(name, arguments)) return Role::Second;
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
    connect(copy, &QLocalSocket::readyRead, this, [this, copy] { ReadArguments(copy); });
  }
}

void TSingleInstance::ReadArguments(QLocalSocket* copy) {
  QDataStream in(copy);
  in.startTransaction();
  QStringList arguments;
  in >> arguments;
  if (!in.commitTransaction()) return;  // the rest is still on its way
  // One request per connection; anything after it is not heard.
  disconnect(copy, &QLocalSocket::readyRead, this, nullptr);
  std::vector<std::string> words;
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  // Other arguments of the later copy are not used.
  if (IsStartupArchiveRequested(words)) {
    emit StartRequested(copy);
  } else {
    emit InstanceStarted();
  }
}
