/*
 * Loads a 7-Zip module with dlopen from a list of candidate paths and keeps the 7z archive reader
 * and writer it creates. The constructor tries each path in order through TryLoad. TryLoad accepts
 * a module only when its interface layout matches, it exports CreateObject, and both handlers can
 * be made. Only then are the handle and handlers moved into the members together, so a refused
 * candidate leaves nothing behind. DefaultCandidates builds the usual list.
 */
#include "engines/sevenzip/SevenZipLibrary.h"

#include <dlfcn.h>

#include <cstdlib>

#include "engines/sevenzip/ESevenZipException.h"
#include "engines/sevenzip/PropVariant.h"
#include "platform/FileFacts.h"
#include "platform/ProgramFolder.h"

using namespace lib7z;

namespace {

constexpr const char* kCannotLoadMessage =
    "Could not load CreateObject function from 7za.dll\r\nPerhaps 7za.dll not found";

// Modules before 23.01 (and ones built to match them) put a virtual destructor
// into every interface, which shifts every method this program calls.
bool HasLayoutWithoutDestructor(void* handle) {
  // A module without GetModuleProp cannot confirm its layout, so it is refused.
  const auto getModuleProp = reinterpret_cast<GetModulePropFunction>(dlsym(handle, "GetModuleProp"));
  if (getModuleProp == nullptr) return false;
  constexpr PROPID kInterfaceType = 0;
  TPropVariant interfaceType;
  // Accepted only when the call succeeds and reports an unsigned 32-bit zero for the interface
  // type.
  return getModuleProp(kInterfaceType, interfaceType.Out()) == S_OK && interfaceType.Value().vt == VT_UI4 &&
         interfaceType.Value().ulVal == 0;
}

template <class Interface>
TComPtr<Interface> CreateHandler(CreateObjectFunction createObject) {
  void* object = nullptr;
  // A failed CreateObject gives an empty pointer, which TryLoad tests for.
  if (createObject(&kClsid7zHandler, &Interface::kIid, &object) != S_OK) return {};
  return TComPtr<Interface>::Adopt(static_cast<Interface*>(object));
}

}  // namespace

void TSevenZipLibrary::TUnload::operator()(void* handle) const { dlclose(handle); }

TSevenZipLibrary::TSevenZipLibrary(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates) {
    if (TryLoad(path)) return;
  }
  throw ESevenZipException(kCannotLoadMessage);
}

bool TSevenZipLibrary::TryLoad(const std::string& path) {
  // RTLD_NOW resolves every symbol at load, so a module missing one fails here rather than
  // mid-call. RTLD_LOCAL keeps its symbols out of the global namespace. On any early return the
  // unique_ptr closes the handle.
  std::unique_ptr<void, TUnload> handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle || !HasLayoutWithoutDestructor(handle.get())) return false;
  const auto createObject = reinterpret_cast<CreateObjectFunction>(dlsym(handle.get(), "CreateObject"));
  if (createObject == nullptr) return false;
  auto reader = CreateHandler<IInArchive>(createObject);
  auto writer = CreateHandler<IOutArchive>(createObject);
  if (!reader || !writer) return false;
  // All three members are set only after every step succeeded.
  handle_ = std::move(handle);
  reader_ = std::move(reader);
  writer_ = std::move(writer);
  return true;
}

std::vector<std::string> TSevenZipLibrary::DefaultCandidates() {
  std::vector<std::string> candidates;
  // An empty value counts as unset.
  if (const char* chosen = std::getenv("NOLT2_7Z_LIBRARY"); chosen != nullptr && *chosen != '\0') {
    candidates.emplace_back(chosen);
  }
  // Beside the executable, never in the settings folder: a library is loaded
  // only from where the program itself was installed.
  if (const std::string folder = platform::FolderPart(platform::ExecutablePath()); !folder.empty()) {
    candidates.push_back(folder + "7z.so");
  }
  candidates.emplace_back("/usr/lib/p7zip/7z.so");
  candidates.emplace_back("/usr/lib/7zip/7z.so");
  return candidates;
}
