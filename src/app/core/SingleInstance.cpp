#include "app/core/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "app/core/ProgramExitCode.h"

namespace {

constexpr int kConnectMilliseconds = 1000;
// How long a later copy waits for a running copy that is starting (holds the
// lock, not yet listening) or ending (stopped listening, still holds it).
constexpr int kClaimMilliseconds = 20000;
constexpr int kRetryMilliseconds = 50;
// Arguments are a few words; a peer that sends more is not heard.
constexpr qint64 kMaxRequestBytes = 64 * 1024;
// The running copy's answer to a plain start. A copy in a long run answers
// between its steps: long enough for that, short enough for a desktop click.
constexpr int kAnswerMilliseconds = 5000;
constexpr qint32 kShown = 1;
constexpr qint32 kYielded = 2;
// Each yield is a START giving its place up once; more in a row are not waited for.
constexpr int kShowAttempts = 10;

// The user the process at the other end of a local socket runs as.
bool IsThisUser(qintptr descriptor) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         peer.uid == getuid();
}

std::string ResolvedFolder(const std::string& folder) {
  char resolved[PATH_MAX];
  return ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder;
}

QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

TSingleInstance::TSingleInstance(const std::string& programFolder, const std::string& runtimeFolder,
                                 QObject* parent)
    : QObject(parent) {
  if (!runtimeFolder.empty()) {
    const std::string name = SocketNameFor(programFolder);
    socketPath_ = runtimeFolder + name + ".socket";
    lockPath_ = runtimeFolder + name + ".lock";
  }
  // Owner-only, on top of the folder's own protection.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::AcceptCopy);
  // quit() tells the application before the event loop ends; from then on no
  // request may be taken that the ending copy would never answer.
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->installEventFilter(this);
    connect(application, &QCoreApplication::aboutToQuit, this, &TSingleInstance::StopListening);
  }
}

TSingleInstance::~TSingleInstance() {
  StopListening();
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::string TSingleInstance::SocketNameFor(const std::string& programFolder) {
  // The folder's bytes, not a text decoded from them: names that differ only
  // in bytes that are no UTF-8 are two folders.
  const std::string resolved = ResolvedFolder(programFolder);
  // Short enough for a socket address however long the path.
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(resolved), QCryptographicHash::Sha256).toHex().left(32);
  return "nolt2-" + digest.toStdString();
}

bool TSingleInstance::TakeLock() {
  if (lockFd_ < 0) lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  holdsLock_ = lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0;
  return holdsLock_;
}

bool TSingleInstance::Listen() {
  if (!holdsLock_) return false;
  // The lock is held: a socket left there is a dead copy's.
  QLocalServer::removeServer(PathText(socketPath_));
  if (server_.listen(PathText(socketPath_))) return true;
  std::fprintf(stderr, "%s: %s\n", socketPath_.c_str(), server_.errorString().toLocal8Bit().constData());
  return false;
}

bool TSingleInstance::HandOverToRunningCopy(const QStringList& arguments) {
  auto socket = std::make_unique<QLocalSocket>();
  socket->connectToServer(PathText(socketPath_));
  if (!socket->waitForConnected(kConnectMilliseconds) || !IsThisUser(socket->socketDescriptor())) return false;
  QDataStream message(socket.get());
  message << arguments;
  socket->waitForBytesWritten(kConnectMilliseconds);
  runningCopy_ = std::move(socket);
  return true;
}

TSingleInstance::Role TSingleInstance::Claim(const QStringList& arguments) {
  runningCopy_.reset();
  if (socketPath_.empty()) return Role::First;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (TakeLock()) return Role::First;
    if (HandOverToRunningCopy(arguments)) return Role::Second;
    // Left without a connection: the copy holding the lock never listens.
    if (clock.elapsed() > kClaimMilliseconds) return Role::Second;
    QThread::msleep(kRetryMilliseconds);
  }
}

TSingleInstance::Role TSingleInstance::ClaimToShow(const QStringList& arguments) {
  for (int attempt = 1;; ++attempt) {
    if (Claim(arguments) == Role::First) return Role::First;
    if (attempt == kShowAttempts || !RunningCopyYielded()) return Role::Second;
  }
}

bool TSingleInstance::RunningCopyYielded() {
  if (!runningCopy_) return false;
  QDataStream in(runningCopy_.get());
  for (;;) {
    in.startTransaction();
    qint32 answer = 0;
    in >> answer;
    if (in.commitTransaction()) return answer == kYielded;
    // A copy of an earlier version sends nothing: it has shown itself.
    if (!runningCopy_->waitForReadyRead(kAnswerMilliseconds)) return false;
  }
}

void TSingleInstance::GiveUpPlace() {
  StopListening();
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
  holdsLock_ = false;
}

void TSingleInstance::StopListening() {
  if (stopped_) return;
  stopped_ = true;
  server_.close();
  for (const QPointer<QLocalSocket>& copy : waiting_) {
    if (copy) copy->abort();
  }
  waiting_.clear();
}

bool TSingleInstance::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) StopListening();
  return false;
}

void TSingleInstance::AcceptCopy() {
  // Those that went without a word.
  std::erase_if(waiting_, [](const QPointer<QLocalSocket>& copy) { return copy.isNull(); });
  while (QLocalSocket* copy = server_.nextPendingConnection()) {
    if (stopped_ || !IsThisUser(copy->socketDescriptor())) {
      copy->abort();
      copy->deleteLater();
      continue;
    }
    connect(copy, &QLocalSocket::disconnected, copy, &QObject::deleteLater);
    connect(copy, &QLocalSocket::readyRead, this, [this, copy] { ReadArguments(copy); });
    waiting_.emplace_back(copy);
  }
}

void TSingleInstance::ReadArguments(QLocalSocket* copy) {
  if (copy->bytesAvailable() > kMaxRequestBytes) {
    copy->abort();
    return;
  }
  QDataStream in(copy);
  in.startTransaction();
  QStringList arguments;
  in >> arguments;
  if (!in.commitTransaction()) return;  // the rest is still on its way
  // One request per connection; anything after it is not heard.
  disconnect(copy, &QLocalSocket::readyRead, this, nullptr);
  QMetaObject::invokeMethod(
      this, [this, queued = QPointer<QLocalSocket>(copy), arguments] { Serve(queued, arguments); },
      Qt::QueuedConnection);
}

void TSingleInstance::Serve(const QPointer<QLocalSocket>& copy, const QStringList& arguments) {
  // An ending copy let it go; the later copy asks the next one.
  if (stopped_) return;
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), copy), waiting_.end());
  std::vector<std::string> words;
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  // Other arguments of the later copy are not used.
  if (IsStartupArchiveRequested(words)) {
    // A caller already gone still gets its archive; nobody hears the outcome.
    emit StartRequested(copy);
    return;
  }
  qint32 answer = kShown;
  if (yieldsToPlainStarts_) {
    // Before the answer: the later copy claims the lock as soon as it reads it.
    GiveUpPlace();
    answer = kYielded;
  } else {
    emit InstanceStarted();
  }
  if (!copy || copy->state() != QLocalSocket::ConnectedState) return;
  QByteArray message;
  QDataStream(&message, QIODevice::WriteOnly) << answer;
  copy->write(message);
  copy->flush();
  copy->disconnectFromServer();
}
