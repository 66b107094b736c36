// Names and tokens in diagnostics come from the user's command line, files
// and answers: bytes that are not printable are shown as \xNN, so a
// diagnostic never sends control sequences to the terminal.
#pragma once

#include <string>
#include <string_view>

std::string printable(std::string_view text);
// printable(name) between single quotes.
std::string quotedName(std::string_view name);
