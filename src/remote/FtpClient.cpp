#include "remote/FtpClient.h"

#include <curl/curl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "platform/CaseInsensitive.h"
#include "platform/DateTime.h"
#include "platform/TerminationSignal.h"
#include "platform/TextCodec.h"
#include "remote/FtpListing.h"
#include "remote/KnownHostsFile.h"
#include "remote/RemoteEntry.h"
#include "remote/RemoteError.h"
#include "remote/TlsCertificate.h"

namespace {

using Clock = std::chrono::steady_clock;

// Replies are read for a few lines (FEAT, PWD); a server that never ends one
// is cut by the time-out or the deadline, and keeps no more than this.
constexpr std::size_t kKeptReplies = 256;
// The facts of a machine listing asked for when the server offers them:
// kind, size and time to fetch by, mode and owner for the remote browser.
// A server's words in a message are cut to a readable length.
constexpr std::size_t kShownReplyBytes = 200;
constexpr std::array<std::string_view, 6> kWantedFacts = {"type", "size", "modify", "unix.mode", "unix.owner",
                                                          "unix.uid"};

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Every byte but the unreserved ones is escaped, so no name can add ";type="
// or anything else to the address.
std::string Escape(std::string_view text, bool keepSlashes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte) || (keepSlashes && c == '/')) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    }
  }
  return escaped;
}

// The address path of an absolute folder: the library sends one CWD to what
// follows the first "/", and "%2F" makes that path absolute.
std::string FolderAddressPath(std::string_view folder) {
  while (!folder.empty() && folder.front() == '/') folder.remove_prefix(1);
  std::string path = "/%2F" + Escape(folder, true);
  if (!folder.empty() && path.back() != '/') path += '/';
  return path;
}

// The folder a "257" reply to PWD names; quotes inside it are doubled.
std::optional<std::string> FolderOfPwdReply(const std::string& reply) {
  const auto open = reply.find('"');
  if (reply.rfind("257", 0) != 0 || open == std::string::npos) return std::nullopt;
  std::string folder;
  for (std::size_t index = open + 1; index < reply.size(); ++index) {
    if (reply[index] != '"') {
      folder += reply[index];
    } else if (index + 1 < reply.size() && reply[index + 1] == '"') {
      folder += '"';
      ++index;
    } else {
      return folder;
    }
  }
  return std::nullopt;
}

std::string Trimmed(const std::string& text) {
  const auto start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

using TCurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

TCurlList Commands(const std::vector<std::string>& commands) {
  curl_slist* list = nullptr;
  for (const auto& command : commands) list = curl_slist_append(list, command.c_str());
  return TCurlList(list, &curl_slist_free_all);
}

// "MLST type*;size*;modify*;unix.mode;" of FEAT: the options to ask for the
// wanted facts the server has.
std::string MachineListingOptions(std::string_view feature) {
  std::string options = "*OPTS MLST ";
  for (const auto wanted : kWantedFacts) {
    std::string_view facts = feature.substr(std::min(feature.find(' '), feature.size()));
    while (!facts.empty()) {
      const std::size_t end = std::min(facts.find(';'), facts.size());
      std::string fact = platform::ToLowerAscii(Trimmed(std::string(facts.substr(0, end))));
      facts.remove_prefix(std::min(end + 1, facts.size()));
      if (fact.ends_with('*')) fact.pop_back();
      if (fact == wanted) options += fact + ";";
    }
  }
  return options;
}

enum class TTake { More, Enough, Fail };

// How long the loop below sleeps at most before it looks again.
constexpr int kLongestSleepMs = 5;
// Looks without sleeping after a step of the library before it sleeps.
constexpr int kLooksBeforeSleeping = 2;

// Runs a request of a handle added to the multi handle. The library's own
// loop (curl_easy_perform) sleeps up to a second before it notices that a
// passive data connection is made (libcurl 7.88): one request a file would
// take that second for many small files. Between the answer to EPSV and the
// connection to its port the library has no socket to wait on, and a sleep
// there would cost every file that much: it is called again at once, and
// sleeps only when nothing happened since.
CURLcode Transfer(CURLM* multi, CURL* curl) {
  if (multi == nullptr || curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  for (int running = 1, idle = 0; running != 0;) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_RECV_ERROR;
    int events = 0;
    const int sleep = idle < kLooksBeforeSleeping ? 0 : kLongestSleepMs;
    if (running != 0 && curl_multi_poll(multi, nullptr, 0, sleep, &events) != CURLM_OK) return CURLE_RECV_ERROR;
    idle = events == 0 ? idle + 1 : 0;
  }
  CURLcode result = CURLE_RECV_ERROR;
  int left = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == curl) result = message->data.result;
  }
  return result;
}

// The address a socket is connected to, as the library writes addresses.
std::string PeerAddress(int socket) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
  char text[INET6_ADDRSTRLEN] = "";
  if (peer.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
  } else if (peer.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, text, sizeof text);
  }
  return text;
}

// A reply that refuses: its words say why a request failed.
bool IsRefusal(const std::string& line) { return !line.empty() && (line[0] == '4' || line[0] == '5'); }

// The handshake ended on a certificate no authority vouches for, or on a key
// other than the one kept.
bool IsCertificateRefusal(int result) {
  return result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

// A key no server has: a handshake pinned to it ends as soon as the server
// has shown its certificate, before any command goes over the connection.
constexpr std::string_view kNoKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

// "[host]:port", as known_hosts names a server.
std::string KnownHostName(const TFtpLogin& login) { return "[" + login.Host + "]:" + std::to_string(login.Port); }

// The certificate of the server, first of the chain the library read.
std::string ServerCertificate(CURL* curl) {
  curl_certinfo* chain = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CERTINFO, &chain) != CURLE_OK || chain == nullptr || chain->num_of_certs < 1) {
    return {};
  }
  constexpr std::string_view kField = "Cert:";
  for (const curl_slist* field = chain->certinfo[0]; field != nullptr; field = field->next) {
    const std::string_view text = field->data;
    if (text.starts_with(kField)) return std::string(text.substr(kField.size()));
  }
  return {};
}

}  // namespace

// What one request sends and collects.
struct TFtpClient::TRequest {
  std::string AddressPath;
  bool NoBody = true;
  std::vector<std::string> Before{};  // sent after logging in
  std::vector<std::string> After{};   // sent after the transfer
  const char* Command = nullptr;      // the listing command, instead of LIST
  std::function<TTake(const char* data, std::size_t size)> Receive{};
  // A listing: the library asks for it as text and would turn a lone CR in
  // a name into a line end. It is asked for as binary and taken as it came.
  bool Listing = false;
  bool AskFacts = false;  // the size and time of the file (SIZE, MDTM)
  // Only the server's certificate is wanted: the handshake is pinned to no
  // key, and nothing is sent after it.
  bool Probe = false;
  std::string Certificate{};  // PEM, what a probe brought
  TFtpProgress Progress{};
  std::vector<std::string> Replies{};
  std::string Refusal{};      // the server's last reply of a 4xx or 5xx code
  std::string EntryFolder{};  // where the log-in put the connection
  std::int64_t FileSize = -1;  // what AskFacts brought; -1 when not told
  std::int64_t FileTime = -1;
  std::string Error{};
  // When the server last sent anything, a reply or data: a server silent for
  // longer than the time-out is given up (the library's own speed check
  // averages over seconds).
  Clock::time_point LastArrival = Clock::now();
  std::uint64_t Received = 0;
  bool Stalled = false;
  bool TimeUp = false;
  bool Stopped = false;
  bool Enough = false;  // the receiver had all it takes
  bool Refused = false;  // the receiver took no more

  // Hands bytes that arrived to the receiver; false ends the transfer. No
  // exception may cross the library's C frames.
  bool Take(const char* data, std::size_t size) noexcept {
    try {
      LastArrival = Clock::now();
      const TTake take = Receive(data, size);
      Enough = take == TTake::Enough;
      return take == TTake::More;
    } catch (...) {
      return false;
    }
  }
};

TFtpClient::TFtpClient() : curl_(curl_easy_init()), multi_(curl_multi_init()) {}

TFtpClient::~TFtpClient() {
  Disconnect();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
  curl_easy_cleanup(static_cast<CURL*>(curl_));
}

int TFtpClient::Perform(TRequest& request) {
  if (curl_ == nullptr) throw ERemoteError("out of memory");
  CURL* curl = static_cast<CURL*>(curl_);
  // A reset keeps the open connection, so every request after the first
  // goes over the same log-in.
  curl_easy_reset(curl);
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> address(curl_url(), &curl_url_cleanup);
  if (curl_url_set(address.get(), CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
      curl_url_set(address.get(), CURLUPART_HOST, login_.Host.c_str(), 0) != CURLUE_OK ||
      curl_url_set(address.get(), CURLUPART_PORT, std::to_string(login_.Port).c_str(), 0) != CURLUE_OK ||
      curl_url_set(address.get(), CURLUPART_PATH, request.AddressPath.c_str(), 0) != CURLUE_OK) {
    request.Error = "not a valid host name: " + login_.Host;
    return CURLE_URL_MALFORMAT;
  }
  // A connection the library had to open anew has none of the options set
  // on the first one.
  std::vector<std::string> before = request.Before;
  if (sessionLost_) before.insert(before.begin(), sessionOptions_.begin(), sessionOptions_.end());
  const TCurlList beforeList = Commands(before);
  const TCurlList afterList = Commands(request.After);
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_CURLU, address.get());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  if (!login_.User.empty() && !request.Probe) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, login_.User.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, login_.Password.c_str());
  }
  if (login_.ActiveMode) {
    curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    // The library takes whatever connects to the port it names; a stranger
    // could hand in data of its own.
    using SocketCheck = int (*)(void*, curl_socket_t, curlsocktype);
    const SocketCheck fromServerOnly = [](void* context, curl_socket_t socket, curlsocktype purpose) noexcept -> int {
      if (purpose != CURLSOCKTYPE_ACCEPT) return CURL_SOCKOPT_OK;
      char* server = nullptr;
      const bool same = curl_easy_getinfo(static_cast<CURL*>(context), CURLINFO_PRIMARY_IP, &server) == CURLE_OK &&
                        server != nullptr && PeerAddress(socket) == server;
      return same ? CURL_SOCKOPT_OK : CURL_SOCKOPT_ERROR;
    };
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, fromServerOnly);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, curl);
  } else {
    // A server behind NAT names an address of its own network; the data
    // connection goes where the control connection went.
    curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  // The library would keep the address of every passive data connection,
  // port and all, for a minute, and walk them all at every request: a folder
  // of many small files would cost time in the square of their count. The
  // server's name is still looked up only when a connection is made.
  curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
  // Every request of a connection sets the same TLS options: the library
  // takes the open connection again only then.
  const std::string pin = "sha256//" + (request.Probe ? std::string(kNoKey) : keptKey_);
  if (login_.Tls || request.Probe) {
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!login_.Authorities.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, login_.Authorities.c_str());
    // A kept key stands for the server whoever signed its certificate.
    if (request.Probe || !keptKey_.empty()) {
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
      curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, pin.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_CERTINFO, request.Probe ? 1L : 0L);
  }
  // Silence is measured by KeepGoing, from each reply and each block on. The
  // library's limits on connecting and on a reply would take the whole
  // log-in, or every command before a transfer, for one wait; its defaults
  // stay as a backstop.
  curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(login_.Timeout.count()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOBODY, request.NoBody ? 1L : 0L);
  // The listed size decides how much of a file is taken, not what the server
  // says just before sending it; and no SIZE command is sent for each file.
  curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, request.AskFacts ? 0L : 1L);
  curl_easy_setopt(curl, CURLOPT_FILETIME, request.AskFacts ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_QUOTE, beforeList.get());
  curl_easy_setopt(curl, CURLOPT_POSTQUOTE, afterList.get());
  const TCurlList binary = Commands(request.Listing ? std::vector<std::string>{"TYPE I"} : std::vector<std::string>{});
  curl_easy_setopt(curl, CURLOPT_PREQUOTE, binary.get());
  if (request.Command != nullptr) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.Command);

  // No exception may cross the library's C frames: a callback that fails
  // ends the request instead.
  using Sink = size_t (*)(char*, size_t, size_t, void*);
  const Sink reply = [](char* data, size_t, size_t size, void* context) noexcept -> size_t {
    try {
      auto& sent = *static_cast<TRequest*>(context);
      sent.LastArrival = Clock::now();
      std::string line = Trimmed(std::string(data, size));
      if (IsRefusal(line)) sent.Refusal = platform::CutAtCharacter(line, kShownReplyBytes);
      if (sent.Replies.size() < kKeptReplies) sent.Replies.push_back(std::move(line));
      return size;
    } catch (...) {
      return 0;
    }
  };
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, reply);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &request);
  if (request.Listing) {
    // The bytes as they came over the wire reach only the debug hook; what
    // the library makes of them is dropped.
    using Tap = int (*)(CURL*, curl_infotype, char*, size_t, void*);
    const Tap tap = [](CURL*, curl_infotype type, char* data, size_t size, void* context) noexcept -> int {
      auto& sent = *static_cast<TRequest*>(context);
      if (type == CURLINFO_DATA_IN && !sent.Refused) sent.Refused = !sent.Take(data, size);
      return 0;
    };
    const Sink drop = [](char*, size_t, size_t size, void* context) noexcept -> size_t {
      return static_cast<TRequest*>(context)->Refused ? 0 : size;
    };
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, tap);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &request);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, drop);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);
  } else if (request.Receive) {
    const Sink receive = [](char* data, size_t, size_t size, void* context) noexcept -> size_t {
      auto& sent = *static_cast<TRequest*>(context);
      return sent.Take(data, size) ? size : 0;
    };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);
  } else {
    // What the library makes of the facts a request asks for would go to
    // standard output.
    const Sink drop = [](char*, size_t, size_t size, void*) noexcept -> size_t { return size; };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, drop);
  }
  // Called at least once a second, also while nothing arrives.
  using Meter = int (*)(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  const Meter meter = [](void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) noexcept -> int {
    try {
      return static_cast<TFtpClient*>(context)->KeepGoing(static_cast<std::uint64_t>(received)) ? 0 : 1;
    } catch (...) {
      return 1;
    }
  };
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, meter);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  request_ = &request;
  CURLM* multi = static_cast<CURLM*>(multi_);
  const CURLcode result = Transfer(multi, curl);
  request_ = nullptr;
  // The connection stays with the multi handle for the next request.
  curl_socket_t control = CURL_SOCKET_BAD;
  const bool open = curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &control) == CURLE_OK && control != CURL_SOCKET_BAD;
  controlSocket_ = open ? static_cast<int>(control) : -1;
  curl_multi_remove_handle(multi, curl);
  char* entryFolder = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_FTP_ENTRY_PATH, &entryFolder) == CURLE_OK && entryFolder != nullptr) {
    request.EntryFolder = entryFolder;
  }
  if (request.Probe) request.Certificate = ServerCertificate(curl);
  if (request.AskFacts) {
    curl_off_t told = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &told) == CURLE_OK) request.FileSize = told;
    told = -1;
    if (curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &told) == CURLE_OK) request.FileTime = told;
  }
  // The options point into this request: none may outlive it.
  curl_easy_reset(curl);
  if (result != CURLE_OK) request.Error = *error != '\0' ? error : curl_easy_strerror(result);
  // A request that ended early may have ended its connection too.
  sessionLost_ = result != CURLE_OK;
  return result;
}

void TFtpClient::Check(const TRequest& request, int result, const std::string& what) const {
  if (request.Stalled) {
    throw ERemoteError(what + ": no data from the server within " + std::to_string(login_.Timeout.count()) + " ms");
  }
  if (request.TimeUp) throw ERemoteError(what + ": the time for the connection is up");
  if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && request.Enough)) return;
  const std::string reason =
      what + ": " + request.Error + (request.Refusal.empty() ? "" : " (the server said \"" + request.Refusal + "\")");
  // The library's name for a refused CWD.
  if (result == CURLE_REMOTE_ACCESS_DENIED) throw ERemoteNotFound(reason);
  throw ERemoteError(reason);
}

void TFtpClient::GiveUp() {
  givenUp_ = true;
  goodbye_.GiveUp();
}

bool TFtpClient::KeepGoing(std::uint64_t received) {
  TRequest& request = *request_;
  const auto now = Clock::now();
  if (received != request.Received) {
    request.Received = received;
    request.LastArrival = now;
  }
  if (now >= login_.Deadline) {
    request.TimeUp = true;
  } else if (now - request.LastArrival > login_.Timeout) {
    request.Stalled = true;
  } else if (givenUp_ || (request.Progress && !request.Progress(received))) {
    request.Stopped = true;
  }
  return !request.TimeUp && !request.Stalled && !request.Stopped;
}

void TFtpClient::Connect(const TFtpLogin& login, const TFtpProgress& progress, IHostKeyTrust* trust) {
  Disconnect();
  login_ = login;
  const std::string what = "cannot connect to " + login_.Host + ":" + std::to_string(login_.Port);
  if (login_.Tls) {
    const auto kept = StoredHostKey(login_.KnownKeysPath, KnownHostName(login_));
    constexpr std::string_view kKind = "sha256 ";
    if (kept && kept->starts_with(kKind)) keptKey_ = kept->substr(kKind.size());
  }
  // FEAT tells whether names may be sent as UTF-8 and whether there is a
  // machine listing; "*" lets a server that does not know the command pass.
  const auto feat = [&progress] {
    TRequest request{"/", true, {"*FEAT"}};
    request.Progress = progress;
    return request;
  };
  TRequest request = feat();
  int result = Perform(request);
  if (login_.Tls && IsCertificateRefusal(result)) {
    TrustCertificate(trust, progress, what);
    request = feat();
    result = Perform(request);
  }
  // A server that wants TLS refuses the user name itself, before a password
  // is asked for.
  const bool userRefused = std::none_of(request.Replies.begin(), request.Replies.end(), [](const std::string& line) {
    return line.starts_with("331") || line.starts_with("332") || line.starts_with("230");
  });
  if (!login_.Tls && result == CURLE_LOGIN_DENIED && userRefused && SpeaksTls(progress)) {
    throw ERemoteError(what + ": the server accepts only TLS: choose FTPS");
  }
  Check(request, result, what);
  current_ = request.EntryFolder;
  connected_ = true;
  for (const auto& line : request.Replies) {
    const std::string feature = platform::ToLowerAscii(line);
    if (feature == "utf8") sessionOptions_.push_back("*OPTS UTF8 ON");
    if (feature.starts_with("mlst ")) {
      machineListing_ = true;
      sessionOptions_.push_back(MachineListingOptions(line));
    }
  }
  if (sessionOptions_.empty()) return;
  TRequest options{"/", true, sessionOptions_};
  options.Progress = progress;
  Check(options, Perform(options), what);
}

void TFtpClient::TrustCertificate(IHostKeyTrust* trust, const TFtpProgress& progress, const std::string& what) {
  TRequest probe{"/", true};
  probe.Probe = true;
  probe.Progress = progress;
  const int result = Perform(probe);
  const auto key = PublicKeyOfPem(probe.Certificate);
  if (!key) {
    Check(probe, result, what);
    throw ERemoteError(what + ": the server showed no certificate");
  }
  const std::string where = KnownHostName(login_);
  THostKeyFacts facts{login_.Host, login_.Port, "TLS " + key->Algorithm, ShownFingerprint(key->Sha256), {}};
  if (!keptKey_.empty()) {
    facts.StoredFingerprint = ShownFingerprint(keptKey_);
    if (trust == nullptr || !trust->ReplaceChangedKey(facts)) {
      throw ERemoteError("the certificate key of " + where + " has changed (stored " + facts.StoredFingerprint +
                         ", shown now " + facts.Fingerprint + "); the connection is refused");
    }
  } else if (trust == nullptr || !trust->TrustNewHost(facts)) {
    throw ERemoteError("the certificate of " + where + " (" + facts.Fingerprint +
                       ") is signed by no known authority and is not trusted");
  }
  // A key that could not be kept would be asked about again, whatever it is.
  if (!StoreKnownHost(login_.KnownKeysPath, where + " sha256 " + key->Sha256)) {
    throw ERemoteError("cannot store the host key in " + login_.KnownKeysPath);
  }
  keptKey_ = key->Sha256;
}

bool TFtpClient::SpeaksTls(const TFtpProgress& progress) {
  TRequest probe{"/", true};
  probe.Probe = true;
  probe.Progress = progress;
  return Perform(probe) == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

void TFtpClient::Disconnect() {
  if (controlSocket_ >= 0) {
    goodbye_.Watch(controlSocket_, login_.Timeout, login_.Deadline);
    if (platform::TerminationSignalCount() != 0) shutdown(controlSocket_, SHUT_RDWR);
  }
  {
    const TServerWait wait(goodbye_);
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
  }
  goodbye_.Release();
  controlSocket_ = -1;
  multi_ = curl_multi_init();
  curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_ = curl_easy_init();
  connected_ = false;
  current_.clear();
  machineListing_ = false;
  listHidden_ = true;
  sessionOptions_.clear();
  sessionLost_ = false;
  keptKey_.clear();
}

const std::string& TFtpClient::ChangeDirectory(const std::string& path, const TFtpProgress& progress) {
  const std::string target = path.rfind('/', 0) == 0 ? path : current_ + (current_.ends_with('/') ? "" : "/") + path;
  TRequest request{FolderAddressPath(target), true, {}, {"PWD"}};
  request.Progress = progress;
  Check(request, Perform(request), "cannot open " + target);
  current_ = target;
  for (const auto& line : request.Replies) {
    if (const auto folder = FolderOfPwdReply(line)) current_ = *folder;
  }
  return current_;
}

std::optional<TRemoteListing> TFtpClient::ReadListing(const std::string& folder, const char* command,
                                                      bool machine, const TListingLimits& limits,
                                                      const TFtpProgress& progress) {
  TRemoteListing listing(limits);
  TFtpListingReader reader(machine ? TFtpListingFormat::Mlsd : TFtpListingFormat::List, listing, platform::Now());
  TRequest request{FolderAddressPath(folder), false};
  request.Command = command;
  request.Listing = true;
  request.Receive = [&reader](const char* data, std::size_t size) {
    return reader.Feed({data, size}) ? TTake::More : TTake::Enough;
  };
  request.Progress = progress;
  const int result = Perform(request);
  // The folder was entered, but the listing command was not taken.
  const bool refused = result == CURLE_FTP_COULDNT_RETR_FILE || result == CURLE_REMOTE_FILE_NOT_FOUND;
  if (refused && !request.Stalled && !request.TimeUp && !request.Stopped) return std::nullopt;
  Check(request, result, "cannot list " + folder);
  reader.Finish();
  return listing;
}

TRemoteListing TFtpClient::List(const std::string& folder, const TListingLimits& limits,
                                const TFtpProgress& progress) {
  if (machineListing_) {
    if (auto listing = ReadListing(folder, "MLSD", true, limits, progress)) return std::move(*listing);
    machineListing_ = false;
  }
  // Plain LIST hides the names that begin with a dot on many servers.
  if (listHidden_) {
    auto listing = ReadListing(folder, "LIST -a", false, limits, progress);
    if (!listing) {
      listHidden_ = false;
    } else if (!listing->Items.empty() || listing->NotUnderstoodCount() != 0 || !listing->CutShort().empty()) {
      // A server that takes "-a" for a name lists nothing: LIST says more.
      return std::move(*listing);
    }
  }
  if (auto listing = ReadListing(folder, "LIST", false, limits, progress)) return std::move(*listing);
  throw ERemoteError("cannot list " + folder + ": the server refused it");
}

TFtpGot TFtpClient::Get(const std::string& folder, const std::string& name, std::uint64_t limit,
                        const TFtpReceive& receive, const TFtpProgress& progress) {
  TFtpGot got;
  TRequest request{FolderAddressPath(folder) + Escape(name, false), false};
  request.Receive = [&](const char* data, std::size_t size) {
    const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(size, limit - got.Bytes));
    if (taken > 0 && !receive(data, taken)) return TTake::Fail;
    got.Bytes += taken;
    got.PastLimit = taken < size;
    return got.PastLimit ? TTake::Enough : TTake::More;
  };
  request.Progress = progress;
  Check(request, Perform(request), "cannot fetch " + name);
  return got;
}

TRemoteItem TFtpClient::Stat(const std::string& folder, const std::string& name, const TFtpProgress& progress) {
  TRemoteItem item;
  item.Name = name;
  item.Kind = TRemoteItemKind::Unknown;
  item.SizeKnown = false;
  item.ModifiedKnown = false;
  TRequest facts{FolderAddressPath(folder) + Escape(name, false), true};
  facts.AskFacts = true;
  facts.Progress = progress;
  const int result = Perform(facts);
  if (result == CURLE_OK) {
    item.Kind = TRemoteItemKind::File;
    item.SizeKnown = facts.FileSize >= 0;
    item.Size = item.SizeKnown ? static_cast<std::uint64_t>(facts.FileSize) : 0;
    item.ModifiedKnown = facts.FileTime >= 0;
    if (item.ModifiedKnown) item.Modified = platform::FromUnixTime(static_cast<std::time_t>(facts.FileTime));
    return item;
  }
  Check(facts, result == CURLE_REMOTE_FILE_NOT_FOUND ? CURLE_OK : result, "cannot ask for " + name);
  // Neither a size nor a time: a folder when it can be entered.
  TRequest enter{FolderAddressPath(RemoteFilePath(folder, name)), true};
  enter.Progress = progress;
  const int entered = Perform(enter);
  if (entered == CURLE_OK) item.Kind = TRemoteItemKind::Folder;
  Check(enter, entered == CURLE_REMOTE_ACCESS_DENIED ? CURLE_OK : entered, "cannot ask for " + name);
  return item;
}
