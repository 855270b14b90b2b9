/*
 * Downloads one address with libcurl, driving an easy handle through a multi handle so that the
 * caller's message pump runs between short polls and a stop flag can end the transfer. Get
 * prepares the handles and the no-cache headers, Configure sets the limits and the TakeBlock write
 * callback, the loop performs and polls, and Conclude turns a finished transfer into the
 * THttpResult. TTransfer is the state they share: TakeBlock reads its limits and sinks and records
 * bytes and errors in its Result.
 */
#include "update/HttpGet.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "platform/CaseInsensitive.h"

namespace update {

namespace {

// The block size the window's progress and message handling are paced by.
constexpr long kBlockBytes = 1025;
constexpr long kMaxRedirections = 3;
constexpr int kPollMilliseconds = 50;

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiFree {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Lives on Get's stack for the whole transfer; its pointers borrow Get's arguments and the
// THttpGet members.
struct TTransfer {
  CURL* Easy = nullptr;
  std::int64_t MaxBytes = 0;
  std::chrono::milliseconds TimeLimit{0};
  const THttpGet::BlockSink* OnBlock = nullptr;
  const THttpGet::ProgressSink* OnProgress = nullptr;
  const std::function<void()>* ProcessMessages = nullptr;
  const bool* StopRequested = nullptr;
  THttpResult Result;
};

std::int64_t AnnouncedLength(CURL* easy) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
  return length;
}

// Returning anything but size * count makes curl end the transfer with a write error. Error is set
// first, so Conclude reports this reason instead of curl's.
std::size_t TakeBlock(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<TTransfer*>(user);
  THttpResult& result = transfer.Result;
  const auto bytes = static_cast<std::int64_t>(size * count);
  result.ContentLength = AnnouncedLength(transfer.Easy);
  if (result.Received + bytes > transfer.MaxBytes) {
    result.Error = "larger than the announced size";
    return 0;
  }
  // With 1000 bytes announced and 900 received, a block of 200 makes 1100 and ends the transfer.
  if (result.ContentLength >= 0 && result.Received + bytes > result.ContentLength) {
    result.Error = "more data than the server announced";
    return 0;
  }
  if (!(*transfer.OnBlock)(std::string_view(data, static_cast<std::size_t>(bytes)))) {
    result.Error = "the data could not be kept";
    return 0;
  }
  result.Received += bytes;
  (*transfer.OnProgress)(result.ContentLength < 0 ? 0 : result.ContentLength, result.Received);
  if (*transfer.ProcessMessages) (*transfer.ProcessMessages)();
  // The stop flag, which the message pump just above may have set, is checked after every block.
  return *transfer.StopRequested ? 0 : size * count;
}

// call_once runs curl_global_init once per process, in whichever Get comes first, even across
// threads.
void InitialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void Configure(CURL* easy, const std::string& address, const THttpOptions& options, curl_slist* headers,
               TTransfer& transfer, char* errorText) {
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Once secure, always secure: a redirection to plain http would let anyone
  // on the way hold updates back and read what version is installed.
  const bool secure = platform::ToLowerAscii(std::string_view(address).substr(0, 8)) == "https://";
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirections);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // A status of 400 or more ends the transfer with an error instead of handing the error page to
  // TakeBlock.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Smaller buffers mean more calls to TakeBlock, and so more progress steps and message pumps.
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBlockBytes);
  // curl refuses a transfer whose announced size exceeds MaxBytes before any data is taken;
  // TakeBlock still counts what actually arrives.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.MaxBytes));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.ConnectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.StallTimeout.count()));
  // A TimeLimit of 0 leaves curl with no overall time limit.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(transfer.TimeLimit.count()));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.CaBundle.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.CaBundle.c_str());
  if (!options.UserAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, options.UserAgent.c_str());
  // errorText is Get's buffer and must stay alive until curl is done with this handle.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, TakeBlock);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
}

bool NoServerReached(CURL* easy, CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return true;
    case CURLE_OPERATION_TIMEDOUT: {
      // A server that answered and then went quiet was reached.
      curl_off_t connected = 0;
      // A connect time of 0 means no connection was made before the timeout.
      return curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected) == CURLE_OK && connected == 0;
    }
    default:
      return false;
  }
}

// The outcome of a transfer that ran to its end.
void Conclude(CURL* easy, CURLcode code, const char* errorText, THttpResult& result) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  result.ContentLength = AnnouncedLength(easy);
  if (code != CURLE_OK) {
    // A reason that TakeBlock set wins over curl's own text, which for its refusals would only say
    // that the write failed.
    if (result.Error.empty()) result.Error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    result.Unreachable = NoServerReached(easy, code);
  } else if (status < 200 || status > 299) {
    result.Error = "the server answered " + std::to_string(status);
  } else if (result.ContentLength >= 0 && result.Received != result.ContentLength) {
    result.Error = "the server sent less than it announced";
  } else {
    result.Ok = true;
  }
}

}  // namespace

THttpGet::THttpGet(THttpOptions options, std::function<void()> processMessages)
    : options_(std::move(options)), processMessages_(std::move(processMessages)) {}

THttpResult THttpGet::Get(const std::string& address, std::int64_t maxBytes, const BlockSink& onBlock,
                          const ProgressSink& onProgress, std::chrono::milliseconds timeLimit) {
  InitialiseLibrary();
  // Cleared so that a stop from an earlier transfer does not end this one.
  stopRequested_ = false;
  const std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  const std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
  curl_slist* headerList = curl_slist_append(nullptr, "Pragma: no-cache");
  const std::unique_ptr<curl_slist, ListFree> headers(headerList);
  if (headerList != nullptr) curl_slist_append(headerList, "Cache-Control: no-cache");
  TTransfer transfer{easy.get(), maxBytes, timeLimit, &onBlock, &onProgress, &processMessages_, &stopRequested_, {}};
  if (!easy || !multi || !headers) {
    transfer.Result.Error = "the transfer could not be prepared";
    return transfer.Result;
  }
  char errorText[CURL_ERROR_SIZE] = {};
  Configure(easy.get(), address, options_, headers.get(), transfer, errorText);
  curl_multi_add_handle(multi.get(), easy.get());

  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    // Breaking before the poll saves a wait of up to kPollMilliseconds once curl is done.
    if (running == 0 || stopRequested_) break;
    curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
    if (processMessages_) processMessages_();
    if (stopRequested_) break;
  }
  THttpResult& result = transfer.Result;
  int queued = 0;
  const CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
  // A stop outranks whatever curl reported, since TakeBlock's refusal after a stop also ends the
  // transfer with an error.
  if (stopRequested_) {
    result.Stopped = true;
    result.Error = "stopped";
  } else if (message != nullptr && message->msg == CURLMSG_DONE) {
    Conclude(easy.get(), message->data.result, errorText, result);
  } else if (result.Error.empty()) {
    result.Error = "the transfer did not end";
  }
  // The easy handle leaves the multi handle before the unique_ptrs free both.
  curl_multi_remove_handle(multi.get(), easy.get());
  return result;
}

}  // namespace update
