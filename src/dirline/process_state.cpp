// The per-thread store behind SharedState().
#include "dirline/process_state.h"

namespace {

// True while the calling thread's store exists: it is made at the first call of
// SharedState and destroyed at thread exit, before objects of static storage
// duration whose trees may still be released then.
thread_local bool gAlive = false;

struct Holder {
    ExtractorShared state;
    Holder() { gAlive = true; }
    ~Holder() { gAlive = false; }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
};

}  // namespace

ExtractorShared& SharedState() {
    static thread_local Holder holder;
    return holder.state;
}

bool SharedStateAlive() { return gAlive; }
