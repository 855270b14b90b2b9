#pragma once

#include "runs/RemoteFetch.h"

// The one entry of the remote fetch module: a new fetch that checks host keys
// against the known_hosts file at the path; the caller owns it. The module
// stays loaded for the life of the process, as the fetch's code lives there.
inline constexpr char kRemoteFetchModuleName[] = "nolt2-remote-fetch.so";
inline constexpr char kRemoteFetchEntry[] = "NoltMakeRemoteFetch";
using TMakeRemoteFetch = IRemoteFetch* (*)(const char* knownHostsPath);
