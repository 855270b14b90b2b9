#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

using TextArgument = std::variant<std::int64_t, std::string>;

// Fills "%d" and "%s" of a message-table text from the arguments in order;
// "%%" is a percent sign. A missing argument leaves its place empty, so a
// translation with one placeholder too many cannot crash a run.
std::string FormatText(std::string_view format, std::initializer_list<TextArgument> arguments);
