/*
 * Splits a host setting into a name and a port, keeping the default port for any port text that
 * does not parse completely.
 */
#include "remote/RemoteHost.h"

#include <charconv>

namespace {

constexpr int kHighestPort = 65535;

}  // namespace

TRemoteAddress ParseRemoteHost(std::string_view text, int defaultPort) {
  const auto colon = text.find(':');
  TRemoteAddress address{std::string(text.substr(0, colon)), defaultPort};
  if (colon == std::string_view::npos) return address;
  const std::string_view portText = text.substr(colon + 1);
  int port = 0;
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // Only the first colon splits, so "host:22:1" gives port text "22:1"; from_chars stops at the
  // second colon, the end check fails, and the default stays.
  if (error == std::errc() && end == portText.data() + portText.size() && port >= 1 && port <= kHighestPort) {
    address.Port = port;
  }
  return address;
}
