#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "restore/ArchiveItem.h"

// The items that name masks select: "*" any run of characters ("/" too), "?"
// one, "[...]" one of a set, letter case significant, as a shell would match
// them. A mask selects an item whose whole name it matches, or one below a
// folder whose name it matches; a name is matched as stored and as shown.
// Every item when there are no masks.
std::vector<std::size_t> SelectItems(const std::vector<TArchiveItem>& items, const std::vector<std::string>& masks);
