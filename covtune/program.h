// The whole covtune run on the Run made by main: dialog, input, search,
// report, end.
#pragma once

#include "textio/run.h"

[[noreturn]] void runCovtune(Run& run);
