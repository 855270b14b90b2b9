#pragma once

namespace platform {

// The processors this process may run on (its affinity, which taskset or a
// container narrows); at least 1.
int UsableProcessorCount();

}  // namespace platform
