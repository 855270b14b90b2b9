#pragma once

#include <functional>
#include <memory>
#include <string>

#include "restore/ArchiveEngine.h"

class ZipAesKeyMemo;

// The archive named by any of its files, with the engine that reads it:
// "Data01.zip" and its volumes "Data01.z01", ... (or "Data01.zip.z01", ...),
// "Data01.7z" and its volumes "Data01.7z.001", ...; a name without a known
// extension is taken by its first bytes. Raises ERestoreError when there is no
// such archive or it cannot be read; processMessages runs while a long
// directory is read. password opens an encrypted archive (empty: none given);
// EArchivePasswordError says when it is missing or wrong. knownKeys, not
// null, holds ZIP keys already derived under it (the caller's, kept while
// the engine lives).
std::unique_ptr<IArchiveEngine> OpenArchiveEngine(const std::string& path,
                                                  const std::function<void()>& processMessages,
                                                  const std::string& password = {},
                                                  const ZipAesKeyMemo* knownKeys = nullptr);
