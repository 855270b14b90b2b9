#pragma once

#include <string>

namespace testsupport {

// While it lives, unlink of the one path fails with EPERM and deletes
// nothing, as for an immutable file or a disk remounted read-only. Tests run
// as root, whom no permission stops.
class RefusedDeletion {
 public:
  explicit RefusedDeletion(std::string path);
  ~RefusedDeletion();
  RefusedDeletion(const RefusedDeletion&) = delete;
  RefusedDeletion& operator=(const RefusedDeletion&) = delete;
};

}  // namespace testsupport
