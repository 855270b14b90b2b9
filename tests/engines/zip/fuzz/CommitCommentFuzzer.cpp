/*
 * A libFuzzer entry point that feeds each input to the comment-commit check.
 */
#include "ZipFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CommitCommentIntoArchiveBytes(data, size);
  return 0;
}
