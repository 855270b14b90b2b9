#include "remote/FtpClient.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/CaseInsensitive.h"
#include "platform/TextCodec.h"
#include "remote/FtpListing.h"
#include "remote/LocalCopy.h"
#include "remote/RemoteError.h"

namespace {

long WholeSeconds(std::chrono::milliseconds time) { return static_cast<long>((time.count() + 999) / 1000); }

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

TCurlList Commands(std::initializer_list<const char*> commands) {
  curl_slist* list = nullptr;
  for (const char* command : commands) list = curl_slist_append(list, command);
  return TCurlList(list, &curl_slist_free_all);
}

}  // namespace

// What one request sends and collects.
struct TFtpClient::TRequest {
  std::string AddressPath;
  bool NoBody = true;
  curl_slist* Before = nullptr;  // sent after logging in
  curl_slist* After = nullptr;   // sent after the transfer
  std::function<bool(const char* data, std::size_t size)> Receive;
  TFtpProgress Progress;
  std::vector<std::string> Replies{};
  std::string EntryFolder{};  // where the log-in put the connection
  // When bytes last arrived: a server silent for longer than the time-out is
  // given up (the library's own speed check averages over seconds).
  std::chrono::steady_clock::time_point LastArrival = std::chrono::steady_clock::now();
  std::uint64_t Received = 0;
  bool Stalled = false;
};

TFtpClient::TFtpClient() : curl_(curl_easy_init()) {}

TFtpClient::~TFtpClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

void TFtpClient::Perform(TRequest& request, const std::string& what) {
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
    throw ERemoteError(what + ": not a valid host name: " + login_.Host);
  }
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_CURLU, address.get());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  if (!login_.User.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, login_.User.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, login_.Password.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(login_.Timeout.count()));
  curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(login_.Timeout.count()));
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, WholeSeconds(login_.Timeout));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOBODY, request.NoBody ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_QUOTE, request.Before);
  curl_easy_setopt(curl, CURLOPT_POSTQUOTE, request.After);

  // No exception may cross the library's C frames: a callback that fails
  // ends the request instead.
  using Sink = size_t (*)(char*, size_t, size_t, void*);
  const Sink reply = [](char* data, size_t, size_t size, void* context) noexcept -> size_t {
    try {
      static_cast<TRequest*>(context)->Replies.push_back(Trimmed(std::string(data, size)));
      return size;
    } catch (...) {
      return 0;
    }
  };
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, reply);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &request);
  if (request.Receive) {
    const Sink receive = [](char* data, size_t, size_t size, void* context) noexcept -> size_t {
      try {
        return static_cast<TRequest*>(context)->Receive(data, size) ? size : 0;
      } catch (...) {
        return 0;
      }
    };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);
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
  const CURLcode result = curl_easy_perform(curl);
  request_ = nullptr;
  char* entryFolder = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_FTP_ENTRY_PATH, &entryFolder) == CURLE_OK && entryFolder != nullptr) {
    request.EntryFolder = entryFolder;
  }
  // The options point into this request: none may outlive it.
  curl_easy_reset(curl);
  if (request.Stalled) {
    throw ERemoteError(what + ": no data from the server within " + std::to_string(login_.Timeout.count()) + " ms");
  }
  if (result != CURLE_OK) {
    const std::string reason = *error != '\0' ? error : curl_easy_strerror(result);
    throw ERemoteError(what + ": " + reason);
  }
}

bool TFtpClient::KeepGoing(std::uint64_t received) {
  TRequest& request = *request_;
  const auto now = std::chrono::steady_clock::now();
  if (received != request.Received) {
    request.Received = received;
    request.LastArrival = now;
  } else if (now - request.LastArrival > login_.Timeout) {
    request.Stalled = true;
    return false;
  }
  return !request.Progress || request.Progress(received);
}

void TFtpClient::Connect(const TFtpLogin& login, const TFtpProgress& progress) {
  Disconnect();
  login_ = login;
  // FEAT tells whether names may be sent as UTF-8; "*" lets a server that
  // does not know the command pass.
  const TCurlList features = Commands({"*FEAT"});
  TRequest request{"/", true, features.get(), nullptr, {}, progress};
  Perform(request, "cannot connect to " + login_.Host + ":" + std::to_string(login_.Port));
  current_ = request.EntryFolder;
  connected_ = true;
  for (const auto& line : request.Replies) {
    if (platform::ToLowerAscii(line) != "utf8") continue;
    const TCurlList utf8 = Commands({"*OPTS UTF8 ON"});
    TRequest switchOn{"/", true, utf8.get(), nullptr, {}, progress};
    Perform(switchOn, "cannot connect to " + login_.Host);
    break;
  }
}

void TFtpClient::Disconnect() {
  if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_ = curl_easy_init();
  connected_ = false;
  current_.clear();
}

const std::string& TFtpClient::ChangeDirectory(const std::string& path, const TFtpProgress& progress) {
  const std::string target = path.rfind('/', 0) == 0 ? path : current_ + (current_.ends_with('/') ? "" : "/") + path;
  const TCurlList askFolder = Commands({"PWD"});
  TRequest request{FolderAddressPath(target), true, nullptr, askFolder.get(), {}, progress};
  Perform(request, "cannot open " + target);
  current_ = target;
  for (const auto& line : request.Replies) {
    if (const auto folder = FolderOfPwdReply(line)) current_ = *folder;
  }
  return current_;
}

std::vector<TRemoteItem> TFtpClient::List(const std::string& folder, const TFtpProgress& progress) {
  std::string listing;
  TRequest request{FolderAddressPath(folder), false, nullptr, nullptr,
                   [&listing](const char* data, std::size_t size) {
                     listing.append(data, size);
                     return true;
                   },
                   progress};
  Perform(request, "cannot list " + folder);
  const TDateTime now = platform::Now();
  std::vector<TRemoteItem> items;
  for (const auto& line : platform::SplitLines(listing)) {
    if (auto item = ParseFtpListLine(line, now)) items.push_back(std::move(*item));
  }
  return items;
}

void TFtpClient::Get(const std::string& folder, const std::string& name, const std::string& localPath,
                     const TFtpProgress& progress) {
  TLocalCopy copy = TLocalCopy::CreateNew(localPath);
  if (!copy.IsOpen()) throw ERemoteError("cannot create " + localPath + ": " + std::strerror(errno));
  TRequest request{FolderAddressPath(folder) + Escape(name, false), false, nullptr, nullptr,
                   [&copy](const char* data, std::size_t size) { return copy.Write(data, size); }, progress};
  try {
    Perform(request, "cannot fetch " + name);
    if (!copy.Close()) throw ERemoteError("cannot write " + localPath + ": " + std::strerror(errno));
  } catch (...) {
    copy.Close();
    unlink(localPath.c_str());
    throw;
  }
}
