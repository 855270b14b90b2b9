// Built as a module of its own (CMakeLists.txt), loaded by TLazyRemoteFetch.
#include "app/core/RemoteFetchModule.h"

#include "remote/RemoteFetcher.h"

extern "C" IRemoteFetch* NoltMakeRemoteFetch(const char* knownHostsPath) {
  return new TRemoteFetcher(knownHostsPath);
}
