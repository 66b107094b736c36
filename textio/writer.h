// The layout interpreter: one write operation turns a layout and a flat list
// of values into finished lines (without line ends).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "layout.h"

std::vector<std::string> layOut(const Layout& layout, std::span<const Value> values);
