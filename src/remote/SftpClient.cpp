/*
 * Talks SFTP through libssh. Open makes the TCP connection itself and hands the socket to the
 * library. A watchdog watches that socket so silence or the deadline ends any wait, and Open then
 * checks the host key through the trust callbacks, logs in and starts SFTP. Listing, Stat,
 * CanonicalPath and OpenFile need an open client. Each library call that waits on the server runs
 * under a TServerWait. Failures go through Fail, which prefers the watchdog's reason. A
 * TSftpFileReader keeps up to 16 reads of 64 KiB in flight and hands back blocks in the order it
 * asked for them.
 */
#include "remote/SftpClient.h"

#include <fcntl.h>
#include <unistd.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "config/SecretMemory.h"
#include "platform/UserFolders.h"
#include "remote/KnownHostsFile.h"
#include "remote/RemoteError.h"
#include "remote/TcpConnect.h"

namespace {

// Never "3des-cbc", "des-cbc" or "blowfish-cbc".
constexpr const char* kCiphers =
    "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-gcm@openssh.com,aes256-ctr,aes192-ctr,aes128-ctr";
// Compression when the server wants it, none when it leaves the choice.
constexpr const char* kCompression = "none,zlib@openssh.com,zlib";
// Passed to the library as the zlib level for whichever direction ends up compressed.
constexpr int kCompressionLevel = 6;
// Prompt rounds answered after the first keyboard-interactive request before the log-in is given
// up.
constexpr int kKeyboardInteractiveRounds = 4;
// OpenSSH shortens answers above 255 KiB; requests stay below that, and
// enough of them are in flight to keep a fast link busy.
constexpr std::uint32_t kRequestLength = 64 * 1024;
constexpr std::size_t kRequestsInFlight = 16;

// The POSIX file-type field of a mode and its values for a folder, a regular file and a link
// (S_IFMT, S_IFDIR, S_IFREG, S_IFLNK).
constexpr std::uint32_t kTypeMask = 0xF000;
constexpr std::uint32_t kFolderType = 0x4000;
constexpr std::uint32_t kRegularType = 0x8000;
constexpr std::uint32_t kLinkType = 0xA000;

// Gives the key's SHA-256 fingerprint as libssh formats it, or an empty string when hashing or
// formatting fails.
std::string FingerprintOf(ssh_key key) {
  unsigned char* hash = nullptr;
  std::size_t length = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) return {};
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  ssh_clean_pubkey_hash(&hash);
  if (text == nullptr) return {};
  std::string fingerprint = text;
  ssh_string_free_char(text);
  return fingerprint;
}

// The fingerprint of the key stored for the host of an entry line.
std::string StoredFingerprint(const std::string& knownHostsPath, const std::string& entry) {
  const auto stored = StoredHostKey(knownHostsPath, entry);
  if (!stored) return {};
  // The stored line is read as a type, a space, then key text up to the next space. Any step that
  // fails gives an empty fingerprint, so the changed-key message then shows an empty stored value.
  const auto space = stored->find(' ');
  const std::string type = stored->substr(0, space);
  const std::string base64 = space == std::string::npos ? std::string() : stored->substr(space + 1);
  ssh_key key = nullptr;
  if (ssh_pki_import_pubkey_base64(base64.substr(0, base64.find(' ')).c_str(), ssh_key_type_from_name(type.c_str()),
                                   &key) != SSH_OK) {
    return {};
  }
  std::string fingerprint = FingerprintOf(key);
  ssh_key_free(key);
  return fingerprint;
}

// The explicit type field decides first; only when it names none of the four types are the mode's
// type bits consulted.
TRemoteItemKind KindOf(const sftp_attributes_struct& attributes) {
  switch (attributes.type) {
    case SSH_FILEXFER_TYPE_DIRECTORY: return TRemoteItemKind::Folder;
    case SSH_FILEXFER_TYPE_SYMLINK: return TRemoteItemKind::Link;
    case SSH_FILEXFER_TYPE_REGULAR: return TRemoteItemKind::File;
    case SSH_FILEXFER_TYPE_SPECIAL: return TRemoteItemKind::Other;
    default: break;
  }
  // SFTP 3 allows a mode without type bits, or no mode at all.
  if ((attributes.flags & SSH_FILEXFER_ATTR_PERMISSIONS) == 0) return TRemoteItemKind::Unknown;
  switch (attributes.permissions & kTypeMask) {
    case 0: return TRemoteItemKind::Unknown;
    case kFolderType: return TRemoteItemKind::Folder;
    case kLinkType: return TRemoteItemKind::Link;
    case kRegularType: return TRemoteItemKind::File;
    default: return TRemoteItemKind::Other;
  }
}

TRemoteItem ItemOf(const sftp_attributes_struct& attributes) {
  TRemoteItem item;
  if (attributes.name != nullptr) item.Name = attributes.name;
  item.Size = attributes.size;
  item.SizeKnown = (attributes.flags & SSH_FILEXFER_ATTR_SIZE) != 0;
  item.ModifiedKnown = (attributes.flags & SSH_FILEXFER_ATTR_ACMODTIME) != 0;
  // The 64-bit time is preferred whenever it is non-zero, and the 32-bit one is used otherwise.
  const std::uint64_t modified = attributes.mtime64 != 0 ? attributes.mtime64 : attributes.mtime;
  item.Modified = platform::FromUnixTime(static_cast<std::time_t>(modified));
  // Without an owner name, the numeric uid is shown as text.
  item.Owner = attributes.owner != nullptr ? attributes.owner : std::to_string(attributes.uid);
  item.Kind = KindOf(attributes);
  item.Rights = RightsFromMode(attributes.permissions, item.Kind == TRemoteItemKind::Folder);
  return item;
}

// Frees what the library handed out when the scope ends.
template <class T, void (*Free)(T*)>
struct TFreeOnExit {
  T* Value;
  ~TFreeOnExit() {
    if (Value != nullptr) Free(Value);
  }
};

}  // namespace

// ---------------------------------------------------------------- reader

TSftpFileReader::TSftpFileReader(TSftpClient& client, sftp_file_struct* file, std::uint64_t length)
    : client_(client), file_(file), length_(length), received_(kRequestLength) {}

// Reads back each request still in flight into the scratch buffer and ignores the data. The handle
// is closed whatever happened.
TSftpFileReader::~TSftpFileReader() {
  // Answers still on their way are collected, so none is left for a later
  // request to stumble over; a connection already cut has none to give.
  const TServerWait wait(client_.watchdog_);
  for (const TRequest& request : inFlight_) {
    // Stops at the first cut or read error; later answers are not waited for.
    if (client_.watchdog_.Cut() != TSocketWatchdog::TCut::None ||
        sftp_async_read(file_, received_.data(), request.Length, request.Id) == SSH_ERROR) {
      break;
    }
  }
  sftp_close(file_);
}

void TSftpFileReader::Request(std::uint64_t offset, std::uint32_t length) {
  // The library reads at the handle's offset and moves it on by the length
  // asked for; each request sets it, so a short answer can be asked again.
  // A request the server gives no room for waits under the watchdog, and a
  // write the watchdog cut ends the file.
  const TServerWait wait(client_.watchdog_);
  if (sftp_seek64(file_, offset) != SSH_OK) client_.Fail("cannot read");
  const int id = sftp_async_read_begin(file_, length);
  // Fail throws, so a request is only recorded once the library has accepted it and nothing cut
  // the socket meanwhile.
  if (id < 0 || client_.watchdog_.Cut() != TSocketWatchdog::TCut::None) client_.Fail("cannot read");
  inFlight_.push_back({static_cast<std::uint32_t>(id), offset, length});
}

// Asks for more until 16 requests are out or everything up to the end is asked for. With a length
// of 100 KiB, it asks for 65536 bytes at 0, then 36864 at 65536, then stops.
void TSftpFileReader::FillPipeline() {
  // Nothing is asked for past the end of the file once the server showed it.
  const std::uint64_t end = std::min(length_, endOfFile_);
  while (inFlight_.size() < kRequestsInFlight && requestedUpTo_ < end) {
    const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(kRequestLength, end - requestedUpTo_));
    Request(requestedUpTo_, length);
    requestedUpTo_ += length;
  }
}

// Takes the oldest request each time. A short answer is re-asked at the back, so offsets need not
// ascend: 65536 asked at 0 and 40960 received sends a new request for 24576 at 40960 and returns
// the block at 0. The block's bytes live in received_, which the next call overwrites.
std::optional<TSftpBlock> TSftpFileReader::Next() {
  for (;;) {
    FillPipeline();
    if (inFlight_.empty()) return std::nullopt;
    const TRequest request = inFlight_.front();
    inFlight_.pop_front();
    int got;
    {
      const TServerWait wait(client_.watchdog_);
      got = sftp_async_read(file_, received_.data(), request.Length, request.Id);
    }
    if (got < 0) client_.Fail("cannot read");
    // The end of the file: requests behind it bring nothing either, but a
    // short answer before it is still asked again at the back.
    if (got == 0) {
      // The smallest offset that came back empty becomes the end, so FillPipeline asks for nothing
      // beyond it.
      endOfFile_ = std::min(endOfFile_, request.Offset);
      continue;
    }
    const auto length = static_cast<std::uint32_t>(got);
    if (length < request.Length) Request(request.Offset + length, request.Length - length);
    return TSftpBlock{request.Offset, {received_.data(), length}};
  }
}

// Takes the facts from the open handle, not from a path. The item's name stays empty, because
// fstat attributes carry none.
TRemoteItem TSftpFileReader::Facts() {
  sftp_attributes attributes;
  {
    const TServerWait wait(client_.watchdog_);
    attributes = sftp_fstat(file_);
  }
  if (attributes == nullptr) client_.Fail("cannot read the facts of the file");
  TRemoteItem item = ItemOf(*attributes);
  sftp_attributes_free(attributes);
  return item;
}

// ---------------------------------------------------------------- client

TSftpClient::TSftpClient() = default;

TSftpClient::~TSftpClient() { Close(); }

// Any earlier connection is closed first. The order matters: options, TCP connect, handing over
// the socket, watching it, handshake, host key, log-in, then SFTP. Any throw closes whatever was
// already built.
void TSftpClient::Open(const TSftpLogin& login, IHostKeyTrust& trust) {
  Close();
  timeout_ = login.Timeout;
  session_ = ssh_new();
  if (session_ == nullptr) throw ERemoteError("out of memory");
  try {
    const bool no = false;
    const unsigned port = static_cast<unsigned>(login.Port);
    const int verbosity = SSH_LOG_NOLOG;
    // The library's own limit on the handshake lies behind the watchdog's,
    // so a silent server always gets the same reason.
    const auto libraryLimit = 2 * timeout_;
    const long seconds = static_cast<long>(libraryLimit.count() / 1000);
    const long microseconds = static_cast<long>(libraryLimit.count() % 1000) * 1000;
    // The SSH config files are not read, so only the options set here apply.
    ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &verbosity);
    ssh_options_set(session_, SSH_OPTIONS_HOST, login.Host.c_str());
    ssh_options_set(session_, SSH_OPTIONS_PORT, &port);
    if (!login.User.empty()) ssh_options_set(session_, SSH_OPTIONS_USER, login.User.c_str());
    // The user and global known-hosts lists are both this program's file, so no other list can
    // vouch for a host.
    ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, login.KnownHostsPath.c_str());
    ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, login.KnownHostsPath.c_str());
    ssh_options_set(session_, SSH_OPTIONS_CIPHERS_C_S, kCiphers);
    ssh_options_set(session_, SSH_OPTIONS_CIPHERS_S_C, kCiphers);
    ssh_options_set(session_, SSH_OPTIONS_COMPRESSION_C_S, kCompression);
    ssh_options_set(session_, SSH_OPTIONS_COMPRESSION_S_C, kCompression);
    ssh_options_set(session_, SSH_OPTIONS_COMPRESSION_LEVEL, &kCompressionLevel);
    ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &seconds);
    ssh_options_set(session_, SSH_OPTIONS_TIMEOUT_USEC, &microseconds);

    std::string reason;
    // ConnectTcp is limited by the same timeout and fills reason when it gives up.
    socket_ = ConnectTcp(login.Host, login.Port, timeout_, reason);
    if (socket_ < 0) throw ERemoteError(reason);
    ssh_options_set(session_, SSH_OPTIONS_FD, &socket_);
    // The watchdog watches the socket before the first wait on the server, the handshake.
    watchdog_.Watch(socket_, timeout_, login.Deadline);
    {
      const TServerWait wait(watchdog_);
      if (ssh_connect(session_) != SSH_OK) Fail("cannot connect");
    }
    CheckHostKey(login, trust);
    LogIn(login);
    const TServerWait wait(watchdog_);
    sftp_ = sftp_new(session_);
    if (sftp_ == nullptr) Fail("cannot start SFTP");
    if (sftp_init(sftp_) != SSH_OK) Fail("cannot start SFTP");
  } catch (...) {
    Close();
    throw;
  }
}

// A client counts as active only with SFTP started, no cut by the watchdog and the library still
// connected.
bool TSftpClient::IsActive() const {
  return sftp_ != nullptr && watchdog_.Cut() == TSocketWatchdog::TCut::None && ssh_is_connected(session_) != 0;
}

// Can be called repeatedly, because each part is checked and then cleared. The SFTP channel is
// freed first, under the watchdog; the watchdog then lets go of the socket before the session is
// disconnected and freed.
void TSftpClient::Close() {
  if (sftp_ != nullptr) {
    const TServerWait wait(watchdog_);
    sftp_free(sftp_);
    sftp_ = nullptr;
  }
  watchdog_.Release();
  if (session_ != nullptr) {
    ssh_disconnect(session_);
    ssh_free(session_);
    session_ = nullptr;
  }
  // The library leaves a socket it was given open.
  if (socket_ >= 0) close(std::exchange(socket_, -1));
}

// Always throws. A watchdog cut is reported as silence, time up or the program ending, in place of
// the library's message, which after a cut would only describe the broken socket.
void TSftpClient::Fail(const std::string& what) const {
  switch (watchdog_.Cut()) {
    case TSocketWatchdog::TCut::Silence:
      throw ERemoteError(what + ": no answer from the server within " + std::to_string(timeout_.count()) + " ms");
    case TSocketWatchdog::TCut::TimeUp:
      throw ERemoteError(what + ": the time for the connection is up");
    case TSocketWatchdog::TCut::Ending:
      throw ERemoteError(what + ": the program is ending");
    case TSocketWatchdog::TCut::None:
      break;
  }
  const char* reason = session_ != nullptr ? ssh_get_error(session_) : "";
  throw ERemoteError(reason != nullptr && *reason != '\0' ? what + ": " + reason : what);
}

void TSftpClient::CheckHostKey(const TSftpLogin& login, IHostKeyTrust& trust) {
  ssh_key shown = nullptr;
  if (ssh_get_server_publickey(session_, &shown) != SSH_OK) Fail("the server showed no host key");
  const TFreeOnExit<ssh_key_struct, ssh_key_free> freeShown{shown};
  char* exported = nullptr;
  // The entry is exported before the check so an accepted key can be written into the file below.
  if (ssh_session_export_known_hosts_entry(session_, &exported) != SSH_OK) Fail("cannot read the host key");
  const std::string entry = exported;
  ssh_string_free_char(exported);

  THostKeyFacts facts{login.Host, login.Port, ssh_key_type_to_char(ssh_key_type(shown)), FingerprintOf(shown), {}};
  const std::string where = "[" + login.Host + "]:" + std::to_string(login.Port);
  // A key already known returns without writing. A changed key or a key of another type needs
  // ReplaceChangedKey, an unknown host needs TrustNewHost, and a library error goes to Fail, which
  // throws. Only the accepted cases reach the store below.
  switch (ssh_session_is_known_server(session_)) {
    case SSH_KNOWN_HOSTS_OK:
      return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      facts.StoredFingerprint = StoredFingerprint(login.KnownHostsPath, entry);
      if (!trust.ReplaceChangedKey(facts)) {
        throw ERemoteError("the host key of " + where + " has changed (stored " + facts.StoredFingerprint +
                           ", shown now " + facts.Fingerprint + "); the connection is refused");
      }
      break;
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
      if (!trust.TrustNewHost(facts)) {
        throw ERemoteError("the host key of " + where + " (" + facts.Fingerprint + ") is not trusted");
      }
      break;
    case SSH_KNOWN_HOSTS_ERROR:
      Fail("cannot check the host key");
  }
  // A key that could not be stored would be trusted again, whatever it is,
  // at the next connection.
  if (!StoreKnownHost(login.KnownHostsPath, entry)) {
    throw ERemoteError("cannot store the host key in " + login.KnownHostsPath);
  }
}

// Tries "none", then the named key, then the agent, then either the password or
// keyboard-interactive. Each method tried is listed for the refusal message, as in "(tried the
// keys of the SSH agent, the password)".
void TSftpClient::LogIn(const TSftpLogin& login) {
  // A key the user named and that cannot be read is said so before anything
  // else is tried, so a password never stands in for it unseen.
  const TFreeOnExit<ssh_key_struct, ssh_key_free> key{login.PrivateKeyPath.empty() ? nullptr : ReadPrivateKey(login)};
  const TServerWait wait(watchdog_);
  int result = ssh_userauth_none(session_, nullptr);
  if (result == SSH_AUTH_SUCCESS) return;
  // SSH_AUTH_ERROR is a failure of the exchange and ends the log-in at once; a denial or a partial
  // success moves on to the next method.
  if (result == SSH_AUTH_ERROR) Fail("cannot log in");
  const int methods = ssh_userauth_list(session_, nullptr);
  std::vector<std::string> tried;
  if ((methods & SSH_AUTH_METHOD_PUBLICKEY) != 0) {
    if (key.Value != nullptr) {
      tried.push_back("the key " + login.PrivateKeyPath);
      result = ssh_userauth_publickey(session_, nullptr, key.Value);
      if (result == SSH_AUTH_SUCCESS) return;
      if (result == SSH_AUTH_ERROR) Fail("cannot log in");
    }
    // The agent is tried only when SSH_AUTH_SOCK is set and not empty.
    if (const char* agent = std::getenv("SSH_AUTH_SOCK"); agent != nullptr && *agent != '\0') {
      tried.push_back("the keys of the SSH agent");
      result = ssh_userauth_agent(session_, nullptr);
      if (result == SSH_AUTH_SUCCESS) return;
      if (result == SSH_AUTH_ERROR) Fail("cannot log in");
    }
  }
  if ((methods & SSH_AUTH_METHOD_PASSWORD) != 0) {
    tried.push_back("the password");
    result = ssh_userauth_password(session_, nullptr, login.Password.c_str());
    if (result == SSH_AUTH_SUCCESS) return;
    if (result == SSH_AUTH_ERROR) Fail("cannot log in");
  } else if ((methods & SSH_AUTH_METHOD_INTERACTIVE) != 0) {
    tried.push_back("the password");
    if (AnswerKeyboardInteractive(login.Password)) return;
  }
  std::string ways;
  for (const auto& way : tried) ways += (ways.empty() ? "" : ", ") + way;
  throw ERemoteError("the server refused the log-in of " + login.User +
                     (ways.empty() ? " (it offers no way this program knows)" : " (tried " + ways + ")"));
}

ssh_key TSftpClient::ReadPrivateKey(const TSftpLogin& login) {
  const std::string path = platform::ExpandHomeFolder(login.PrivateKeyPath);
  const std::string what = "cannot read the private key " + login.PrivateKeyPath + ": ";
  // Checked first so the message carries the system's reason, for example a missing file, instead
  // of a generic import failure.
  if (access(path.c_str(), R_OK) != 0) throw ERemoteError(what + std::strerror(errno));
  // The library asks for a passphrase only for a key that has one.
  bool asked = false;
  // The callback only records that a passphrase was asked for and refuses to give one, so the
  // first import fails for any protected key.
  const ssh_auth_callback noteAsked = [](const char*, char*, size_t, int, int, void* context) {
    *static_cast<bool*>(context) = true;
    return -1;
  };
  ssh_key key = nullptr;
  if (ssh_pki_import_privkey_file(path.c_str(), nullptr, noteAsked, &asked, &key) == SSH_OK) return key;
  // Import failed without asking for a passphrase, so the file is not in a key format the library
  // accepts.
  if (!asked) throw ERemoteError(what + "it is not a private key this program can read");
  TStoredSecret passphrase = login.Passphrase ? login.Passphrase() : TStoredSecret{};
  if (!passphrase.Secret) {
    throw ERemoteError(what + "it is protected by a passphrase; " +
                       (passphrase.Problem.empty() ? "type it in the settings" : passphrase.Problem));
  }
  const int imported = ssh_pki_import_privkey_file(path.c_str(), passphrase.Secret->c_str(), nullptr, nullptr, &key);
  // The passphrase text is wiped as soon as the second import has used it, whether or not that
  // import worked.
  WipeText(*passphrase.Secret);
  if (imported != SSH_OK) throw ERemoteError(what + "the passphrase in " + passphrase.Source + " does not open it");
  return key;
}

bool TSftpClient::AnswerKeyboardInteractive(const std::string& password) {
  // Servers that take passwords this way ask for them as a prompt.
  int result = ssh_userauth_kbdint(session_, nullptr, nullptr);
  // Each round answers every prompt with the password. Asking can go on for at most 4 rounds after
  // the first request; a server still asking after that gets false.
  for (int round = 0; result == SSH_AUTH_INFO && round < kKeyboardInteractiveRounds; ++round) {
    const int prompts = ssh_userauth_kbdint_getnprompts(session_);
    for (int index = 0; index < prompts; ++index) {
      ssh_userauth_kbdint_setanswer(session_, static_cast<unsigned>(index), password.c_str());
    }
    result = ssh_userauth_kbdint(session_, nullptr, nullptr);
  }
  if (result == SSH_AUTH_ERROR) Fail("cannot log in");
  return result == SSH_AUTH_SUCCESS;
}

TRemoteListing TSftpClient::ListFolder(const std::string& path, const TListingLimits& limits) {
  if (sftp_ == nullptr) throw ERemoteError("not connected");
  const TServerWait wait(watchdog_);
  sftp_dir folder = sftp_opendir(sftp_, path.c_str());
  // "No such folder" is reported as ERemoteNotFound only when the watchdog cut nothing; any other
  // failure goes through Fail.
  if (folder == nullptr) {
    const int status = sftp_get_error(sftp_);
    if (watchdog_.Cut() == TSocketWatchdog::TCut::None &&
        (status == SSH_FX_NO_SUCH_FILE || status == SSH_FX_NO_SUCH_PATH)) {
      throw ERemoteNotFound("cannot open " + path + ": no such folder");
    }
    Fail("cannot open " + path);
  }
  TRemoteListing listing(limits);
  bool room = true;
  while (room) {
    const sftp_attributes attributes = sftp_readdir(sftp_, folder);
    if (attributes == nullptr) break;
    TRemoteItem item = ItemOf(*attributes);
    sftp_attributes_free(attributes);
    // Each name's length counts toward the byte limit before the item is added, and the item that
    // crosses a limit is not kept.
    room = listing.CountBytes(item.Name.size()) && listing.Add(std::move(item));
  }
  // A listing counts as whole when the loop stopped on a limit, since the cut reason is kept in
  // the listing, or when the library reached the end of the folder; any other stop is a read
  // error.
  const bool complete = !room || sftp_dir_eof(folder) != 0;
  sftp_closedir(folder);
  if (!complete) Fail("cannot read " + path);
  return listing;
}

TRemoteItem TSftpClient::Stat(const std::string& path) {
  if (sftp_ == nullptr) throw ERemoteError("not connected");
  const TServerWait wait(watchdog_);
  const sftp_attributes attributes = sftp_stat(sftp_, path.c_str());
  if (attributes == nullptr) Fail("cannot find " + path);
  TRemoteItem item = ItemOf(*attributes);
  sftp_attributes_free(attributes);
  // Stat attributes carry no name, so the name is the text after the last '/'; a path without a
  // slash is taken whole, because npos + 1 is 0.
  item.Name = path.substr(path.rfind('/') + 1);
  return item;
}

std::string TSftpClient::CanonicalPath(const std::string& path) {
  if (sftp_ == nullptr) throw ERemoteError("not connected");
  const TServerWait wait(watchdog_);
  char* canonical = sftp_canonicalize_path(sftp_, path.c_str());
  if (canonical == nullptr) Fail("cannot resolve " + path);
  std::string result = canonical;
  ssh_string_free_char(canonical);
  return result;
}

// The length bounds how far the reader asks. The reader does its waiting and reports its failures
// through this client's watchdog and Fail.
std::unique_ptr<TSftpFileReader> TSftpClient::OpenFile(const std::string& path, std::uint64_t length) {
  if (sftp_ == nullptr) throw ERemoteError("not connected");
  sftp_file file;
  {
    const TServerWait wait(watchdog_);
    file = sftp_open(sftp_, path.c_str(), O_RDONLY, 0);
  }
  if (file == nullptr) Fail("cannot open " + path);
  return std::unique_ptr<TSftpFileReader>(new TSftpFileReader(*this, file, length));
}
