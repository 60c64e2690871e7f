// The handler only stores: an atomic flag and the signal number, both safe to
// touch from a signal handler.
#include "interrupt.h"

#include <signal.h>

namespace {

std::atomic<bool> stopFlag{false};
volatile sig_atomic_t caught = 0;

static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");

void OnStopSignal(int sig) {
    if (caught != 0) {
        // Asked twice: the default action, at once.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    caught = sig;
    stopFlag.store(true);
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& StopRequested() { return stopFlag; }

int StopSignal() { return caught; }

const char* SignalName(int sig) {
    switch (sig) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        default: return "a signal";
    }
}
