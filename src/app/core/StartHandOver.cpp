#include "app/core/StartHandOver.h"

#include <QDataStream>
#include <QIODevice>
#include <cstdio>

#include "runs/Archiver.h"


namespace {

// Long enough for a running copy busy drawing, short enough for a shell.
constexpr int kAcceptMilliseconds = 5000;
constexpr qint32 kAccepted = 1;
constexpr qint32 kOutcome = 2;

// The next message of the running copy; false once it is gone or the time is up.
bool ReadMessage(QLocalSocket& socket, int milliseconds, qint32& kind, TStartOutcome& outcome) {
  QDataStream in(&socket);
  for (;;) {
    in.startTransaction();
    qint32 exitCode = 1;
    QString line;
    in >> kind;
    if (kind == kOutcome) in >> exitCode >> line;
    if (in.commitTransaction()) {
      outcome = {exitCode, line.toStdString()};
      return true;
    }
    if (!socket.waitForReadyRead(milliseconds)) return false;
  }
}

}  // namespace

std::optional<TStartOutcome> AwaitStartAnswer(QLocalSocket* runningCopy, const std::string& noAnswer) {
  if (runningCopy == nullptr) return TStartOutcome{1, noAnswer};
  TStartOutcome outcome;
  qint32 kind = 0;
  if (!ReadMessage(*runningCopy, kAcceptMilliseconds, kind, outcome)) {
    if (runningCopy->state() == QLocalSocket::UnconnectedState) return std::nullopt;
    return TStartOutcome{1, noAnswer};
  }
  // The run may take hours; the wait ends with its outcome or with the copy.
  if (kind == kAccepted && !ReadMessage(*runningCopy, -1, kind, outcome)) return TStartOutcome{1, noAnswer};
  if (kind != kOutcome) return TStartOutcome{1, noAnswer};
  return outcome;
}

void TStartRequest::Accept() {
  QByteArray message;
  QDataStream(&message, QIODevice::WriteOnly) << kAccepted;
  Send(message);
}

void TStartRequest::Answer(const TStartOutcome& outcome) {
  QByteArray message;
  QDataStream(&message, QIODevice::WriteOnly) << kOutcome << qint32{outcome.ExitCode}
                                              << QString::fromStdString(outcome.Line);
  if (!Send(message)) {
    std::fprintf(stderr, "The START caller left before its outcome: %s\n", outcome.Line.c_str());
    return;
  }
  laterCopy_->disconnectFromServer();
}

bool TStartRequest::Send(const QByteArray& message) {
  if (!laterCopy_ || laterCopy_->state() != QLocalSocket::ConnectedState) return false;
  laterCopy_->write(message);
  laterCopy_->flush();
  return true;
}

void MakeHandedOverArchive(TArchiver& archiver, QLocalSocket* laterCopy) {
  TStartRequest request(laterCopy);
  request.Accept();
  if (!archiver.RunArchive(archiver.ManualRunComment())) {
    request.Answer({1, archiver.RunText[rtRunInProgress]});
    return;
  }
  request.Answer(DescribeStartOutcome(archiver.LastRun(), archiver.RunText));
}
