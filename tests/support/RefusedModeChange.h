#pragma once

namespace testsupport {

// While it lives, chmod and fchmod of this process fail with EPERM and change
// nothing, as on a FAT disk mounted for another user. Tests run as root,
// where no disk of this machine refuses them.
class RefusedModeChange {
 public:
  RefusedModeChange();
  ~RefusedModeChange();
  RefusedModeChange(const RefusedModeChange&) = delete;
  RefusedModeChange& operator=(const RefusedModeChange&) = delete;
};

}  // namespace testsupport
