#pragma once

#include <string>
#include <string_view>

struct TRemoteAddress {
  std::string Host;
  int Port = 0;
};

// "name" or "name:port": the host is the text before the first ":"; a port
// that is missing or not a number from 1 to 65535 gives the default.
TRemoteAddress ParseRemoteHost(std::string_view text, int defaultPort);
