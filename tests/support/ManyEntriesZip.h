#pragma once

#include <string>

namespace testsupport {

// A valid ZIP archive of count small stored entries in a few hundred
// folders ("home/user/Documents/Project7/sub3/file1234.txt"); every 50th is
// empty. Written byte by byte: packing as many entries through the writer
// would first need as many files on disk.
void WriteManyEntriesZip(const std::string& path, int count);

}  // namespace testsupport
