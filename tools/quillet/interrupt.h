// SIGINT and SIGTERM during a page command: the first asks the batch to stop
// (no new page is started, the pages in work are finished and reported, the
// outputs and the report are left complete); a second ends the process at once.
#pragma once

#include <atomic>

// Installs the handlers.
void CatchStopSignals();
// True once a stop signal came.
const std::atomic<bool>& StopRequested();
// The signal that asked to stop, 0 when none came.
int StopSignal();
// "SIGINT", "SIGTERM".
const char* SignalName(int signal);
