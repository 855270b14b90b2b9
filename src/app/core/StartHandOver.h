#pragma once

#include <QLocalSocket>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/StartOutcome.h"

class TArchiver;

// A START given to a later copy while the program runs is handed to the
// running copy, which makes the archive; the later copy waits for the outcome
// and ends with it, so a timer or cron job learns what became of its backup.

// Later copy, once its arguments are sent: waits a few seconds for the
// running copy to take the request (a copy of an earlier version never does),
// then for the outcome however long the run takes. Without an answer, the
// outcome is a failure with noAnswer as its line. Empty when the running copy
// let the request go without taking it (it is ending): the later copy asks
// again, and finds the next running copy or makes the archive itself.
std::optional<TStartOutcome> AwaitStartAnswer(QLocalSocket* runningCopy, const std::string& noAnswer);

// Running copy: the request of one later copy, answered once. The later copy
// may have gone meanwhile; then nobody hears the answer, and a line on
// stderr says what became of its request.
class TStartRequest {
 public:
  explicit TStartRequest(QLocalSocket* laterCopy) : laterCopy_(laterCopy) {}

  // The run begins: the later copy waits for its outcome without a limit.
  void Accept();
  void Answer(const TStartOutcome& outcome);

 private:
  // False when the later copy is gone.
  bool Send(const QByteArray& message);

  QPointer<QLocalSocket> laterCopy_;
};

// Running copy, free to run: accepts the request and makes the archive of a
// handed-over START as the New archive command does (without its comment
// box). The outcome, or that a run is already in progress, is for the caller
// to answer: at once, or once the archive's second copy has ended.
TStartOutcome MakeHandedOverArchive(TArchiver& archiver, TStartRequest& request);

// Running copy: the STARTs whose archive is made and whose answer waits for
// the second copy, as a START that makes its archive itself waits for it.
class TStartsAwaitingCopy {
 public:
  void Add(std::unique_ptr<TStartRequest> request, TStartOutcome outcome);
  // The copy has ended; copyFailure is empty when it did its work.
  void AnswerAll(const std::string& copyFailure);
  bool Empty() const { return waiting_.empty(); }

 private:
  std::vector<std::pair<std::unique_ptr<TStartRequest>, TStartOutcome>> waiting_;
};
