#include "offsite/RcloneDaemon.h"

#include <curl/curl.h>
#include <string.h>
#include <sys/random.h>

#include <QJsonDocument>
#include <array>
#include <cstring>
#include <thread>

#include "offsite/RcloneProcess.h"

extern char** environ;

namespace offsite {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kServingLine = "Serving remote control on http://127.0.0.1:";
constexpr auto kStartTime = 30s;
constexpr auto kProgressInterval = 500ms;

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

struct TEasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct TListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TEasy = std::unique_ptr<CURL, TEasyFree>;

// What a request receives: kept up to a limit, or handed on as it comes.
struct TReceived {
  std::string Text;
  std::size_t Limit = 0;
  // Only a file's bytes: an error's words are kept as text.
  const std::function<void(std::string_view)>* Sink = nullptr;
  CURL* Easy = nullptr;
};

std::size_t Receive(char* data, std::size_t, std::size_t size, void* user) {
  auto& received = *static_cast<TReceived*>(user);
  long status = 0;
  if (received.Sink != nullptr) curl_easy_getinfo(received.Easy, CURLINFO_RESPONSE_CODE, &status);
  if (status == 200) {
    (*received.Sink)(std::string_view(data, size));
  } else if (received.Text.size() < received.Limit) {
    received.Text.append(data, std::min(size, received.Limit - received.Text.size()));
  }
  return size;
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
  std::unique_ptr<curl_slist, TListFree> JsonHeader{curl_slist_append(nullptr, "Content-Type: application/json")};

  ~TRcloneServer() {
    Process.reset();
    explicit_bzero(Password.data(), Password.size());
  }

  // A request to this server alone: no proxy, no redirect, no other protocol.
  TEasy Request(const std::string& path, TReceived& received) const {
    TEasy easy(curl_easy_init());
    if (!easy) return easy;
    const std::string url = Address + path;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(easy.get(), CURLOPT_USERNAME, "nolt2");
    curl_easy_setopt(easy.get(), CURLOPT_PASSWORD, Password.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &received);
    received.Easy = easy.get();
    return easy;
  }

  void Post(CURL* easy, const std::string& body) const {
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, JsonHeader.get());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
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
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!SteersTheServer(*variable)) environment.emplace_back(*variable);
  }
  environment.push_back("RCLONE_RC_USER=nolt2");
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
    if (Clock::now() >= deadline) {
      reply.End = TCallEnd::TimedOut;
      return reply;
    }
    std::this_thread::sleep_for(20ms);
  }
  server_ = std::move(server);
  reply.End = TCallEnd::Answered;
  return reply;
}

namespace {

// Runs one request to its end, its time limit or a cancel; what is left of
// rclone after a limit or a cancel, or after it died, is ended.
TRcloneReply Perform(std::unique_ptr<TRcloneServer>& server, const TCancelCheck& cancel, CURL* main,
                     TReceived& received, Clock::time_point deadline, const std::string& group,
                     const TByteProgress& progress) {
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
  curl_multi_add_handle(multi.get(), main);
  const std::string statsInput = QJsonDocument(QJsonObject{{QStringLiteral("group"), QString::fromStdString(group)}})
                                     .toJson(QJsonDocument::Compact)
                                     .toStdString();
  TReceived statsReceived{{}, 1 << 16, nullptr};
  TEasy stats;
  auto lastStats = Clock::now();

  TRcloneReply reply;
  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    curl_multi_perform(multi.get(), &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      if (message->easy_handle == main) {
        done = true;
        result = message->data.result;
      } else if (stats && message->easy_handle == stats.get()) {
        const QJsonObject counted = QJsonDocument::fromJson(QByteArray::fromStdString(statsReceived.Text)).object();
        if (message->data.result == CURLE_OK && counted.contains(QStringLiteral("bytes"))) {
          progress(counted.value(QStringLiteral("bytes")).toInteger());
        }
        curl_multi_remove_handle(multi.get(), stats.get());
        stats.reset();
        lastStats = Clock::now();
      }
    }
    if (done) break;
    if (cancel && cancel()) {
      reply.End = TCallEnd::Cancelled;
    } else if (Clock::now() >= deadline) {
      reply.End = TCallEnd::TimedOut;
    }
    if (reply.End != TCallEnd::Failed) break;
    if (progress && !stats && Clock::now() - lastStats >= kProgressInterval) {
      statsReceived.Text.clear();
      stats = server->Request("core/stats", statsReceived);
      if (stats) {
        server->Post(stats.get(), statsInput);
        curl_multi_add_handle(multi.get(), stats.get());
      }
    }
    curl_waitfd errors{server->Process->ErrorStream(), CURL_WAIT_POLLIN, 0};
    curl_multi_poll(multi.get(), &errors, errors.fd >= 0 ? 1 : 0, 100, nullptr);
    server->Process->ReadErrors();
  }
  curl_multi_remove_handle(multi.get(), main);
  if (stats) curl_multi_remove_handle(multi.get(), stats.get());
  if (!done) {
    // The work would go on in rclone.
    server.reset();
    return reply;
  }
  if (result != CURLE_OK) {
    server->Process->Running();
    reply.Error = server->Process->Errors();
    server.reset();
    return reply;
  }
  long status = 0;
  curl_easy_getinfo(main, CURLINFO_RESPONSE_CODE, &status);
  reply.End = TCallEnd::Answered;
  reply.Status = static_cast<int>(status);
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
  TEasy request = server_->Request(method, received);
  if (!request) return {};
  server_->Post(request.get(), QJsonDocument(input).toJson(QJsonDocument::Compact).toStdString());
  return Perform(server_, cancel_, request.get(), received, deadline, progress ? group : std::string(), progress);
}

TRcloneReply TRcloneDaemon::Download(const std::string& root, const std::string& name,
                                     std::chrono::milliseconds limit,
                                     const std::function<void(std::string_view)>& sink) {
  const auto deadline = Clock::now() + limit;
  if (auto started = EnsureStarted(deadline); started.End != TCallEnd::Answered) return started;
  // rclone serves "[remote:path]/name"; every byte of both is escaped.
  const auto escaped = [](const std::string& text) {
    char* escaping = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    std::string result = escaping != nullptr ? escaping : "";
    curl_free(escaping);
    return result;
  };
  TReceived received{{}, 1 << 16, &sink};
  TEasy request = server_->Request("%5B" + escaped(root) + "%5D/" + escaped(name), received);
  if (!request) return {};
  return Perform(server_, cancel_, request.get(), received, deadline, {}, {});
}

}  // namespace offsite
