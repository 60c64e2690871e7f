// The five exported functions: a shell over the process's engine core. Each
// forwards to it, turns its result code into the export's return value, and lets
// nothing escape.
#include "quillet/quillet.h"

#include "engine/export_results.h"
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
    return Guarded(0, [&] { return ExportResult(Engine().LoadTemplates(path)); });
}

QUILLET_API int32_t QUILLET_CALL DetectFrame(uint8_t** rows, int32_t width, int32_t height, int32_t bitsPerPixel,
                                             int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Guarded(0, [&] {
        return ExportResult(Engine().Detect(HostPage{rows, width, height, bitsPerPixel}, left, top, right, bottom));
    });
}

QUILLET_API int32_t QUILLET_CALL EraseLine(uint8_t** rows, int32_t /*ignored*/, int32_t rowCount, double* skewOut) {
    return Guarded(0, [&] { return ExportResult(Engine().Erase(rows, rowCount, skewOut)); });
}

QUILLET_API int32_t QUILLET_CALL LineMatch(int32_t* idOut, double* scoreOut) {
    return Guarded(1, [&] { return ExportResult(Engine().Match(idOut, scoreOut)); });
}

QUILLET_API void QUILLET_CALL FreeLineTemplate(void) {
    (void)Guarded(0, [&] {
        Engine().FreeTemplates();
        return 0;
    });
}

}  // extern "C"
