#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

// The order of count names (nameOf gives each) in the user's language
// without regard to letter case; equal names keep their order. The names are
// collated on every core, each share sorted on its own and the shares then
// merged: collating a hundred thousand names took most of a listing's time.
// Names of printable ASCII are sorted by their characters' ranks in the
// language, faster still, when the collator confirms the result.
// The calling thread runs whileWaiting every few milliseconds meanwhile.
std::vector<std::size_t> OrderOfNames(std::size_t count, const std::function<const QString&(std::size_t)>& nameOf,
                                      const std::function<void()>& whileWaiting);
