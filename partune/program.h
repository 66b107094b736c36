// The whole partune run on the Run made by main: dialog, input, bending,
// report, end.
#pragma once

#include "textio/run.h"

[[noreturn]] void runPartune(Run& run);
