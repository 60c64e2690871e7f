// The per-thread store behind SharedState().
#include "dirline/process_state.h"

ExtractorShared& SharedState() {
    static thread_local ExtractorShared state;
    return state;
}
