#include "app/core/ProgramModule.h"

#include <dlfcn.h>

#include "platform/FileFacts.h"
#include "platform/ProgramFolder.h"

namespace {

// Beside the executable in the build tree; in the installed package, in the
// program's own library folder (NOLT2_MODULE_FOLDER, relative to the
// executable's folder). Never through the library search path: only the
// modules of this installation are loaded.
void* LoadModule(const char* moduleName, std::string& problem) {
  const std::string executableFolder = platform::FolderPart(platform::ExecutablePath());
  for (const std::string& folder : {executableFolder, executableFolder + NOLT2_MODULE_FOLDER "/"}) {
    const std::string path = folder + moduleName;
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    problem = dlerror();
  }
  return nullptr;
}

}  // namespace

void* ProgramModuleEntry(const char* moduleName, const char* entryName, std::string& problem) {
  void* module = LoadModule(moduleName, problem);
  if (module == nullptr) return nullptr;
  void* entry = dlsym(module, entryName);
  if (entry == nullptr) problem = dlerror();
  return entry;
}
