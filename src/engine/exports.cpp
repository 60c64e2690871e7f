// The five exported functions. Each rejects what would crash, forwards to the
// process's engine, and lets nothing escape.
#include "quillet/quillet.h"

#include "engine/line_engine.h"

namespace {

// The engine behind the exports, built at load time and destroyed at unload.
CLineEngine& Engine() {
    static CLineEngine engine;
    return engine;
}

// Runs an export's body; anything thrown becomes the export's failure value.
template <class F>
int32_t Guarded(int32_t failure, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace

extern "C" {

QUILLET_API int32_t QUILLET_CALL LoadLineTemplate(const char* path) {
    return Guarded(0, [&] { return Engine().LoadLineTemplate(path); });
}

QUILLET_API int32_t QUILLET_CALL DetectFrame(uint8_t** rows, int32_t width, int32_t height, int32_t bitsPerPixel,
                                             int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Guarded(0, [&] { return Engine().DetectFrame(rows, width, height, bitsPerPixel, left, top, right, bottom); });
}

QUILLET_API int32_t QUILLET_CALL EraseLine(uint8_t** rows, int32_t ignored, int32_t rowCount, double* skewOut) {
    return Guarded(0, [&] { return Engine().EraseLine(rows, ignored, rowCount, skewOut); });
}

QUILLET_API int32_t QUILLET_CALL LineMatch(int32_t* idOut, double* scoreOut) {
    return Guarded(1, [&] { return Engine().LineMatch(idOut, scoreOut); });
}

QUILLET_API void QUILLET_CALL FreeLineTemplate(void) {
    (void)Guarded(0, [&] {
        Engine().FreeLineTemplate();
        return 0;
    });
}

}  // extern "C"
