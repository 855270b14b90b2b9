/*
 * Opens a TCP connection to a host and port within one time limit, trying each resolved address in
 * turn until one connects. Each socket is non-blocking, so its connect is waited for with poll
 * against one shared deadline; the socket that connects is made blocking again and returned, and
 * every failed one is closed. On failure it returns -1 and sets error to a readable reason.
 */
#include "remote/TcpConnect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because a negative timeout would make poll wait forever.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Connects one address; 0 or the errno of the failure.
int ConnectAddress(int socket, const addrinfo& address, Clock::time_point deadline) {
  if (connect(socket, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd waiting{socket, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&waiting, 1, MillisecondsLeft(deadline));
  } while (ready < 0 && errno == EINTR);
  // 0 ready means the deadline passed without an answer.
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int result = 0;
  socklen_t length = sizeof result;
  // Once the socket is writable, SO_ERROR holds the connect's own result.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &result, &length) != 0) return errno;
  return result;
}

}  // namespace

int ConnectTcp(const std::string& host, int port, std::chrono::milliseconds limit, std::string& error) {
  const auto deadline = Clock::now() + limit;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  const int lookup = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses);
  if (lookup != 0) {
    error = "cannot find " + host + ": " + gai_strerror(lookup);
    return -1;
  }
  int connected = -1;
  // Starts as ETIMEDOUT so an empty address list still reports a reason.
  int lastError = ETIMEDOUT;
  // All addresses share one deadline: one that hangs can leave the next no time, so its poll ends
  // at once with ETIMEDOUT.
  for (const addrinfo* address = addresses; address != nullptr && connected < 0; address = address->ai_next) {
    const int socket =
        ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol);
    if (socket < 0) {
      lastError = errno;
      continue;
    }
    lastError = ConnectAddress(socket, *address, deadline);
    if (lastError == 0) {
      connected = socket;
    } else {
      close(socket);
    }
  }
  freeaddrinfo(addresses);
  if (connected < 0) {
    error = "cannot connect to " + host + ":" + std::to_string(port) + ": " + std::strerror(lastError);
    return -1;
  }
  // The SSH library waits with poll; small requests go out at once.
  fcntl(connected, F_SETFL, fcntl(connected, F_GETFL) & ~O_NONBLOCK);
  const int on = 1;
  setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return connected;
}
