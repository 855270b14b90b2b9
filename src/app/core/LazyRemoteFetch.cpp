/*
 * Stands in front of the remote fetch module. The first FetchRemoteFiles loads the module and
 * makes the real fetch with the known_hosts path; later calls go straight to that object. Before a
 * load, FetchedFiles answers with an empty optional and ForgetFetchedFiles does nothing.
 */
#include "app/core/LazyRemoteFetch.h"

#include <stdexcept>

#include "app/core/ProgramModule.h"
#include "app/core/RemoteFetchModule.h"

namespace {

// A lasting empty optional, so FetchedFiles can return a reference while nothing is loaded.
const std::optional<std::vector<std::string>> kNothingFetched;

}  // namespace

TLazyRemoteFetch::TLazyRemoteFetch(std::string knownHostsPath) : knownHostsPath_(std::move(knownHostsPath)) {}

// The module is never unloaded: the fetch's destructor is its code.
TLazyRemoteFetch::~TLazyRemoteFetch() = default;

void TLazyRemoteFetch::FetchRemoteFiles(TFetchContext& context) {
  if (!loaded_) {
    std::string problem;
    const auto make =
        reinterpret_cast<TMakeRemoteFetch>(ProgramModuleEntry(kRemoteFetchModuleName, kRemoteFetchEntry, problem));
    // loaded_ stays null after this throw, so the next fetch asks for the module entry again.
    if (make == nullptr) {
      throw std::runtime_error("the remote fetch cannot be loaded (" + problem + "); install the program again");
    }
    // loaded_ takes ownership of the object the module's entry makes.
    loaded_.reset(make(knownHostsPath_.c_str()));
  }
  loaded_->FetchRemoteFiles(context);
}

const std::optional<std::vector<std::string>>& TLazyRemoteFetch::FetchedFiles() const {
  return loaded_ ? loaded_->FetchedFiles() : kNothingFetched;
}

void TLazyRemoteFetch::ForgetFetchedFiles() {
  if (loaded_) loaded_->ForgetFetchedFiles();
}
