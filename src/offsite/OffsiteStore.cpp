/*
 * Chooses the store for a destination and names a copy's temporary file.
 */
#include "offsite/OffsiteStore.h"

#include "offsite/FolderStore.h"
#include "offsite/RcloneStore.h"

namespace offsite {

// "Data03.7z" travels as ".nolt2-Data03.7z.part".
std::string TOffsiteStore::TemporaryName(const std::string& name) { return ".nolt2-" + name + ".part"; }

std::unique_ptr<TOffsiteStore> OpenOffsiteStore(const TDestination& destination, TCancelCheck cancel) {
  if (destination.IsFolder) return std::make_unique<TFolderStore>(destination, std::move(cancel));
  return std::make_unique<TRcloneStore>(destination, std::move(cancel));
}

}  // namespace offsite
