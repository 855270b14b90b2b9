#pragma once

#include <optional>
#include <string>

// Asks for a password on the terminal that stdin is, without echo; the
// prompt goes to stderr. Nothing when stdin is no terminal or gives nothing.
std::optional<std::string> AskPasswordOnTerminal(const std::string& prompt);
