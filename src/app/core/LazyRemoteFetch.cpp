#include "app/core/LazyRemoteFetch.h"

#include <dlfcn.h>

#include <stdexcept>

#include "app/core/RemoteFetchModule.h"
#include "platform/FileFacts.h"
#include "platform/ProgramFolder.h"

namespace {

const std::optional<std::vector<std::string>> kNothingFetched;

// Beside the executable in the build tree; in the installed package, in the
// program's own library folder (NOLT2_MODULE_FOLDER, relative to the
// executable's folder). Never through the library search path: only the
// module of this installation is loaded.
void* LoadModule(std::string& problem) {
  const std::string executableFolder = platform::FolderPart(platform::ExecutablePath());
  for (const std::string& folder : {executableFolder, executableFolder + NOLT2_MODULE_FOLDER "/"}) {
    const std::string path = folder + kRemoteFetchModuleName;
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    problem = dlerror();
  }
  return nullptr;
}

}  // namespace

TLazyRemoteFetch::TLazyRemoteFetch(std::string knownHostsPath) : knownHostsPath_(std::move(knownHostsPath)) {}

// The module is never unloaded: the fetch's destructor is its code.
TLazyRemoteFetch::~TLazyRemoteFetch() = default;

void TLazyRemoteFetch::FetchRemoteFiles(TFetchContext& context) {
  if (!loaded_) {
    std::string problem;
    TMakeRemoteFetch make = nullptr;
    if (void* module = LoadModule(problem)) {
      make = reinterpret_cast<TMakeRemoteFetch>(dlsym(module, kRemoteFetchEntry));
      if (make == nullptr) problem = dlerror();
    }
    if (make == nullptr) {
      throw std::runtime_error("the remote fetch cannot be loaded (" + problem + "); install the program again");
    }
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
