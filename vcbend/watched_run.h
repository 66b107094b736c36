// A run in memory that the caller's thread watches while it goes on: the
// R package and the Python module must answer Ctrl-C and show progress in
// their own thread (the one R's and Python's calls are allowed from),
// while the bending itself may spend many seconds in one call. The run
// goes on a thread of its own; the caller's thread is handed the step
// under way about ten times a second and may end the run early.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "vcbend/in_memory.h"

namespace vcbend {

// Called on the caller's thread with the step under way, as the program's
// progress line says it ("nearest: Newton step 3, residual ...", or
// "clip on 1500 traits" before a method's first step), and the seconds
// since the run began; false ends the run.
using RunWatcher = std::function<bool(const std::string& step, double seconds)>;

// bendInMemory(m, request) on a thread of its own. Nothing when the
// watcher ended it: the run then stops at the method's next step and is
// abandoned (m is the caller's copy: it may be left half made). An
// exception of the run's other than running out of memory (which
// bendInMemory turns into status 2) is thrown again here. request.progress,
// where given, is told every step as well, on the run's thread.
std::optional<MemoryRun> bendInMemoryWatched(NamedMatrix& m, MemoryRequest request, const RunWatcher& watcher);

}  // namespace vcbend
