// The whole partune run after startRun: dialog, input, bending, report, end.
#pragma once

[[noreturn]] void runPartune();
