// The whole covtune run after startRun: dialog, input, search, report, end.
#pragma once

[[noreturn]] void runCovtune();
