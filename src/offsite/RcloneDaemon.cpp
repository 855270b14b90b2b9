#include "offsite/RcloneDaemon.h"

#include <poll.h>
#include <string.h>
#include <sys/random.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <array>
#include <cstring>

#include "offsite/RcloneProcess.h"

extern char** environ;

namespace offsite {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kServingLine = "Serving remote control on http://127.0.0.1:";
constexpr auto kStartTime = 30s;
constexpr auto kCheckInterval = 100ms;
constexpr auto kProgressInterval = 500ms;
constexpr char kUser[] = "nolt2";

// Variables that would change how the remote control listens, who may reach
// it or where rclone says its address; the program's own settings win.
bool SteersTheServer(const char* variable) {
  for (const char* prefix : {"RCLONE_RC_", "RCLONE_LOG_", "RCLONE_VERBOSE=", "RCLONE_QUIET=", "RCLONE_USE_JSON_LOG="}) {
    if (std::strncmp(variable, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

std::string RandomPassword() {
  std::array<unsigned char, 24> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (read > 0) got += static_cast<std::size_t>(read);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string password;
  for (const unsigned char byte : bytes) {
    password += kHex[byte >> 4];
    password += kHex[byte & 0xF];
  }
  explicit_bzero(bytes.data(), bytes.size());
  return password;
}

// What a request receives: kept up to a limit, or handed on as it comes.
struct TReceived {
  std::string Text;
  std::size_t Limit = 0;
  // Only a file's bytes: an error's words are kept as text.
  const std::function<void(std::string_view)>* Sink = nullptr;
};

int StatusOf(const QNetworkReply& reply) {
  return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Reads what has come, so no more than the limit is ever held.
void Receive(QNetworkReply& reply, TReceived& received) {
  std::array<char, 64 * 1024> chunk;
  const bool file = received.Sink != nullptr && StatusOf(reply) == 200;
  while (true) {
    const qint64 read = reply.read(chunk.data(), chunk.size());
    if (read <= 0) return;
    const auto size = static_cast<std::size_t>(read);
    if (file) {
      (*received.Sink)(std::string_view(chunk.data(), size));
    } else if (received.Text.size() < received.Limit) {
      received.Text.append(chunk.data(), std::min(size, received.Limit - received.Text.size()));
    }
  }
}

// Starts a request whose answer is read into `received` as it comes.
// With a body it is a POST of JSON, else a GET.
std::unique_ptr<QNetworkReply> Send(QNetworkAccessManager& manager, QNetworkRequest request, const QByteArray* body,
                                    TReceived& received) {
  std::unique_ptr<QNetworkReply> reply;
  if (body != nullptr) {
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    reply.reset(manager.post(request, *body));
  } else {
    reply.reset(manager.get(request));
  }
  // Qt reads no further ahead of what is handed on than this.
  reply->setReadBufferSize(1 << 20);
  QObject::connect(reply.get(), &QNetworkReply::readyRead, [&reply = *reply, &received] { Receive(reply, received); });
  return reply;
}

// The value of the Authorization header; the copies made on the way are wiped.
QByteArray BasicAuthorization(const std::string& password) {
  QByteArray credentials(kUser);
  credentials.append(':').append(password.data(), static_cast<qsizetype>(password.size()));
  QByteArray encoded = credentials.toBase64();
  QByteArray value("Basic ");
  value.reserve(value.size() + encoded.size());
  value.append(encoded);
  explicit_bzero(credentials.data(), static_cast<std::size_t>(credentials.size()));
  explicit_bzero(encoded.data(), static_cast<std::size_t>(encoded.size()));
  return value;
}

std::string ErrorOf(const std::string& body) {
  const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
  const QString error = reply.value(QStringLiteral("error")).toString();
  return error.isEmpty() ? body.substr(0, 300) : error.toStdString();
}

}  // namespace

struct TRcloneServer {
  std::unique_ptr<TRcloneProcess> Process;
  std::string Address;  // "http://127.0.0.1:PORT/"
  std::string Password;
  QByteArray Authorization;  // "Basic " and the password

  ~TRcloneServer() {
    Process.reset();
    explicit_bzero(Password.data(), Password.size());
    if (!Authorization.isEmpty()) explicit_bzero(Authorization.data(), static_cast<std::size_t>(Authorization.size()));
  }

  // `path` escaped already: a request to this server alone.
  QNetworkRequest Request(const std::string& path) const {
    QNetworkRequest request(QUrl::fromEncoded(QByteArray::fromStdString(Address + path), QUrl::StrictMode));
    request.setRawHeader("Authorization", Authorization);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
  }
};

TRcloneDaemon::TRcloneDaemon(std::vector<std::string> options, TCancelCheck cancel)
    : options_(std::move(options)), cancel_(std::move(cancel)) {}

TRcloneDaemon::~TRcloneDaemon() = default;

TRcloneReply TRcloneDaemon::EnsureStarted(Clock::time_point deadline) {
  TRcloneReply reply;
  if (server_ && server_->Process->Running()) {
    reply.End = TCallEnd::Answered;
    return reply;
  }
  server_.reset();
  auto server = std::make_unique<TRcloneServer>();
  server->Password = RandomPassword();
  server->Authorization = BasicAuthorization(server->Password);
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!SteersTheServer(*variable)) environment.emplace_back(*variable);
  }
  environment.push_back(std::string("RCLONE_RC_USER=") + kUser);
  environment.push_back("RCLONE_RC_PASS=" + server->Password);
  std::vector<std::string> arguments{"rcd", "--rc-addr=127.0.0.1:0", "--rc-serve", "--log-level=NOTICE", "--log-file="};
  arguments.insert(arguments.end(), options_.begin(), options_.end());
  server->Process = std::make_unique<TRcloneProcess>(arguments, environment);
  explicit_bzero(environment.back().data(), environment.back().size());
  if (server->Process->NotInstalled()) {
    reply.End = TCallEnd::NotInstalled;
    return reply;
  }
  deadline = std::min(deadline, Clock::now() + kStartTime);
  TRcloneProcess& process = *server->Process;
  while (true) {
    const bool open = process.ReadErrors();
    const std::string& said = process.Errors();
    if (const auto at = said.find(kServingLine); at != std::string::npos) {
      const auto digits = at + kServingLine.size();
      const auto end = said.find_first_not_of("0123456789", digits);
      if (end != std::string::npos && end > digits && said[end] == '/') {
        server->Address = "http://127.0.0.1:" + said.substr(digits, end - digits) + "/";
        break;
      }
    }
    if (!open || !process.Running()) {
      reply.Error = said;
      return reply;
    }
    if (cancel_ && cancel_()) {
      reply.End = TCallEnd::Cancelled;
      return reply;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      reply.End = TCallEnd::TimedOut;
      return reply;
    }
    // Woken by rclone's next words, and at least every kCheckInterval for the cancel.
    pollfd output{process.ErrorStream(), POLLIN, 0};
    const auto wait = std::min<Clock::duration>(deadline - now, kCheckInterval);
    poll(&output, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
  }
  server_ = std::move(server);
  reply.End = TCallEnd::Answered;
  return reply;
}

namespace {

// A manager of this thread that reaches rclone alone: no proxy, whatever the
// environment says, and only plain http (the address is always http://127.0.0.1).
std::unique_ptr<QNetworkAccessManager> DirectManager() {
  auto manager = std::make_unique<QNetworkAccessManager>();
  manager->setProxy(QNetworkProxy::NoProxy);
  manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  manager->setAutoDeleteReplies(false);
  return manager;
}

// Runs one request to its end, its time limit or a cancel; what is left of
// rclone after a limit or a cancel, or after it died, is ended. The thread's
// own event loop runs meanwhile, woken at least every 100 ms for the checks.
TRcloneReply Perform(std::unique_ptr<TRcloneServer>& server, std::unique_ptr<QNetworkAccessManager>& manager,
                     const TCancelCheck& cancel, const std::string& path,
                     const QByteArray* body, TReceived& received, Clock::time_point deadline,
                     const std::string& group, const TByteProgress& progress) {
  TRcloneReply reply;
  if (QCoreApplication::instance() == nullptr) {
    reply.Error = "no application object: Qt cannot run the remote control's requests";
    return reply;
  }
  // One for all the calls: its connection to rclone is kept between them.
  if (!manager) manager = DirectManager();
  QEventLoop loop;
  const std::unique_ptr<QNetworkReply> main = Send(*manager, server->Request(path), body, received);
  QObject::connect(main.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

  const QByteArray statsInput =
      QJsonDocument(QJsonObject{{QStringLiteral("group"), QString::fromStdString(group)}}).toJson(QJsonDocument::Compact);
  TReceived statsReceived{{}, 1 << 16, nullptr};
  std::unique_ptr<QNetworkReply> stats;
  auto lastStats = Clock::now();

  QTimer tick;
  tick.setInterval(kCheckInterval);
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    server->Process->ReadErrors();
    if (cancel && cancel()) {
      reply.End = TCallEnd::Cancelled;
    } else if (Clock::now() >= deadline) {
      reply.End = TCallEnd::TimedOut;
    }
    if (reply.End != TCallEnd::Failed) return loop.quit();
    if (progress && !stats && Clock::now() - lastStats >= kProgressInterval) {
      statsReceived.Text.clear();
      stats = Send(*manager, server->Request("core/stats"), &statsInput, statsReceived);
      QObject::connect(stats.get(), &QNetworkReply::finished, &loop, [&] {
        Receive(*stats, statsReceived);
        const QJsonObject counted = QJsonDocument::fromJson(QByteArray::fromStdString(statsReceived.Text)).object();
        if (stats->error() == QNetworkReply::NoError && counted.contains(QStringLiteral("bytes"))) {
          progress(counted.value(QStringLiteral("bytes")).toInteger());
        }
        stats.release()->deleteLater();
        lastStats = Clock::now();
      });
    }
  });
  tick.start();
  if (!main->isFinished()) loop.exec();
  tick.stop();
  if (stats) stats->disconnect();
  main->disconnect();

  if (reply.End != TCallEnd::Failed) {
    // The work would go on in rclone.
    main->abort();
    server.reset();
    return reply;
  }
  Receive(*main, received);
  const int status = StatusOf(*main);
  // Qt names an HTTP status as an error too; those below it are the connection's.
  if (status == 0 || (main->error() != QNetworkReply::NoError && main->error() < QNetworkReply::ContentAccessDenied)) {
    // No whole answer: rclone died or shut the connection.
    server->Process->Running();
    reply.Error = server->Process->Errors();
    server.reset();
    return reply;
  }
  reply.End = TCallEnd::Answered;
  reply.Status = status;
  reply.Body = std::move(received.Text);
  if (status != 200) reply.Error = ErrorOf(reply.Body);
  return reply;
}

}  // namespace

TRcloneReply TRcloneDaemon::Call(const std::string& method, QJsonObject input, const TCallLimits& limits,
                                 const TByteProgress& progress) {
  const auto deadline = Clock::now() + limits.Time;
  if (auto started = EnsureStarted(deadline); started.End != TCallEnd::Answered) return started;
  const std::string group = "call" + std::to_string(++calls_);
  if (progress) input.insert(QStringLiteral("_group"), QString::fromStdString(group));
  TReceived received{{}, limits.BodyBytes, nullptr};
  const QByteArray body = QJsonDocument(input).toJson(QJsonDocument::Compact);
  return Perform(server_, manager_, cancel_, method, &body, received, deadline, progress ? group : std::string(), progress);
}

TRcloneReply TRcloneDaemon::Download(const std::string& root, const std::string& name,
                                     std::chrono::milliseconds limit,
                                     const std::function<void(std::string_view)>& sink) {
  const auto deadline = Clock::now() + limit;
  if (auto started = EnsureStarted(deadline); started.End != TCallEnd::Answered) return started;
  // rclone serves "[remote:path]/name"; every byte but the unreserved ones is escaped.
  const auto escaped = [](const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
  };
  TReceived received{{}, 1 << 16, &sink};
  return Perform(server_, manager_, cancel_, "%5B" + escaped(root) + "%5D/" + escaped(name), nullptr, received, deadline, {},
                 {});
}

}  // namespace offsite
