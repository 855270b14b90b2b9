#pragma once

#include <string>
#include <string_view>

// One line of the remote list split at its last "/": the folder before it and
// the name after it ("*" in the name stands for every file of the folder).
struct TRemoteEntry {
  std::string Folder;
  std::string Name;
};

TRemoteEntry SplitRemoteEntry(std::string_view entry);
bool IsWildcardName(std::string_view name);

// The absolute path a folder of the remote list is listed under: "srv/x",
// "/srv/x" and "//srv/x" all name "/srv/x"; an empty folder is the root.
std::string RemoteFolderPath(std::string_view folder);
// The path of a file in such a folder.
std::string RemoteFilePath(std::string_view folderPath, std::string_view name);

// The folder under "tmp" that the copies of a remote folder go to, relative
// and ending with "/" (empty for the root). Empty, "." and ".." levels are
// resolved, so the result never leaves "tmp".
std::string LocalFolderOf(std::string_view remoteFolderPath);

// A server's name may become a local file only when it is one plain name:
// not empty, not "." or "..", without "/" and without control characters
// (they would forge log lines and FTP commands).
bool IsSafeRemoteName(std::string_view name);
