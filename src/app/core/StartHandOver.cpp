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
// An outcome with the second copy's failure; a copy of an earlier version
// reads only kOutcome, which stays as it was for every other outcome.
constexpr qint32 kOutcomeAndCopyFailure = 3;

// The next message of the running copy; false once it is gone or the time is up.
bool ReadMessage(QLocalSocket& socket, int milliseconds, qint32& kind, TStartOutcome& outcome) {
  QDataStream in(&socket);
  for (;;) {
    in.startTransaction();
    qint32 exitCode = 1;
    QString line;
    QString copyFailure;
    in >> kind;
    if (kind == kOutcome || kind == kOutcomeAndCopyFailure) in >> exitCode >> line;
    if (kind == kOutcomeAndCopyFailure) in >> copyFailure;
    if (in.commitTransaction()) {
      outcome = {exitCode, line.toStdString(), copyFailure.toStdString()};
      return true;
    }
    if (!socket.waitForReadyRead(milliseconds)) return false;
  }
}

}  // namespace

std::optional<TStartOutcome> AwaitStartAnswer(QLocalSocket* runningCopy, const std::string& noAnswer) {
  if (runningCopy == nullptr) return TStartOutcome{1, noAnswer, {}};
  TStartOutcome outcome;
  qint32 kind = 0;
  if (!ReadMessage(*runningCopy, kAcceptMilliseconds, kind, outcome)) {
    if (runningCopy->state() == QLocalSocket::UnconnectedState) return std::nullopt;
    return TStartOutcome{1, noAnswer, {}};
  }
  // The run may take hours; the wait ends with its outcome or with the copy.
  if (kind == kAccepted && !ReadMessage(*runningCopy, -1, kind, outcome)) return TStartOutcome{1, noAnswer, {}};
  if (kind != kOutcome && kind != kOutcomeAndCopyFailure) return TStartOutcome{1, noAnswer, {}};
  return outcome;
}

void TStartRequest::Accept() {
  QByteArray message;
  QDataStream(&message, QIODevice::WriteOnly) << kAccepted;
  Send(message);
}

void TStartRequest::Answer(const TStartOutcome& outcome) {
  QByteArray message;
  QDataStream stream(&message, QIODevice::WriteOnly);
  if (outcome.CopyFailure.empty()) {
    stream << kOutcome << qint32{outcome.ExitCode} << QString::fromStdString(outcome.Line);
  } else {
    stream << kOutcomeAndCopyFailure << qint32{outcome.ExitCode} << QString::fromStdString(outcome.Line)
           << QString::fromStdString(outcome.CopyFailure);
  }
  if (!Send(message)) {
    std::fprintf(stderr, "The START caller left before its outcome: %s\n", outcome.Line.c_str());
    if (!outcome.CopyFailure.empty()) std::fprintf(stderr, "%s\n", outcome.CopyFailure.c_str());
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

TStartOutcome MakeHandedOverArchive(TArchiver& archiver, TStartRequest& request) {
  request.Accept();
  if (!archiver.RunArchive(archiver.ManualRunComment())) return {1, archiver.RunText[rtRunInProgress], {}};
  return DescribeStartOutcome(archiver.LastRun(), archiver.RunText);
}

void TStartsAwaitingCopy::Add(std::unique_ptr<TStartRequest> request, TStartOutcome outcome) {
  waiting_.emplace_back(std::move(request), std::move(outcome));
}

void TStartsAwaitingCopy::AnswerAll(const std::string& copyFailure) {
  // Answering may let the event loop work, where another START could come.
  auto answering = std::move(waiting_);
  waiting_.clear();
  for (auto& [request, outcome] : answering) {
    outcome.CopyFailure = copyFailure;
    request->Answer(outcome);
  }
}
