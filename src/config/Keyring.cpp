#include "config/Keyring.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <optional>

#include "config/SecretMemory.h"

namespace {

const QString kService = QStringLiteral("Nolt2");
// A keyring that asks the user to unlock it may take a while; one that
// never answers must not hold a run or a command for ever.
constexpr int kKeyringWaitMs = 60'000;

// QtKeychain's jobs report through signals: they need an application object
// and an event loop. A command-line verb may come before either exists.
class TApplicationForKeyring {
 public:
  TApplicationForKeyring() {
    if (QCoreApplication::instance() == nullptr) own_.emplace(argc_, argv_);
  }

 private:
  int argc_ = 1;
  char name_[6] = "nolt2";
  char* argv_[2] = {name_, nullptr};
  std::optional<QCoreApplication> own_;
};

struct TJobOutcome {
  bool finished = false;
  QKeychain::Error error = QKeychain::OtherError;
  QString errorText;
  QByteArray data;
};

// Runs a job to its end, or until the wait is over; the job deletes itself
// once it finishes, also after the wait was given up.
TJobOutcome RunJob(QKeychain::Job* job) {
  const TApplicationForKeyring application;
  auto outcome = std::make_shared<TJobOutcome>();
  QEventLoop loop;
  job->setAutoDelete(true);
  job->setInsecureFallback(false);  // never a plain file instead of a keyring
  QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job* done) {
    outcome->finished = true;
    outcome->error = done->error();
    outcome->errorText = done->errorString();
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) outcome->data = read->binaryData();
    loop.quit();
  });
  QTimer::singleShot(kKeyringWaitMs, &loop, &QEventLoop::quit);
  job->start();
  if (!outcome->finished) loop.exec();
  return std::move(*outcome);
}

TKeyringStatus StatusOf(const TJobOutcome& outcome, std::string& problem) {
  if (!outcome.finished) {
    problem = "the keyring did not answer";
    return TKeyringStatus::Unreachable;
  }
  if (outcome.error == QKeychain::NoError) return TKeyringStatus::Done;
  if (outcome.error == QKeychain::EntryNotFound) {
    problem = "the keyring holds no such entry";
    return TKeyringStatus::NotFound;
  }
  problem = "the keyring cannot be used: " + outcome.errorText.toStdString();
  return TKeyringStatus::Unreachable;
}

}  // namespace

TKeyringRead ReadKeyringSecret(const std::string& key) {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setKey(QString::fromStdString(key));
  TJobOutcome outcome = RunJob(job);
  TKeyringRead read;
  read.Status = StatusOf(outcome, read.Problem);
  if (read.Status == TKeyringStatus::Done) read.Secret.assign(outcome.data.constData(), outcome.data.size());
  WipeBytes(outcome.data.data(), outcome.data.size());
  return read;
}

TKeyringStatus WriteKeyringSecret(const std::string& key, const std::string& secret, std::string& problem) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setKey(QString::fromStdString(key));
  job->setBinaryData(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
  return StatusOf(RunJob(job), problem);
}

TKeyringStatus DeleteKeyringSecret(const std::string& key, std::string& problem) {
  auto* job = new QKeychain::DeletePasswordJob(kService);
  job->setKey(QString::fromStdString(key));
  return StatusOf(RunJob(job), problem);
}
