// The three value fields of a layout, each filling exactly w positions.
#pragma once

#include <string>
#include <string_view>

// `fixed w.d`: rounded on the exact binary value, ties away from zero.
std::string formatFixed(double v, int w, int d);
// `int w`
std::string formatInt(int v, int w);
// `chars w`: right-aligned when the text is shorter, cut when longer.
std::string formatChars(std::string_view s, int w);
