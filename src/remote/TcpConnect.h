#pragma once

#include <chrono>
#include <string>

// A TCP connection to host and port, made within the time limit; the socket,
// or -1 with the reason in error.
int ConnectTcp(const std::string& host, int port, std::chrono::milliseconds limit, std::string& error);
