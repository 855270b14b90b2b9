#pragma once

#include <QString>
#include <string_view>

// Core texts are UTF-8 and break lines with a carriage return; Qt breaks them
// with a line feed.
QString DisplayText(std::string_view text);
// The same text on one line, as a status panel shows it.
QString SingleLineText(std::string_view text);
