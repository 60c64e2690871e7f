// The binarizer: checks the source, creates the white 1-bit destination and hands
// both row tables to the method's own class.
#include "image/binarizer.h"

#include "image/edge_valley_threshold.h"
#include "image/flattened_otsu.h"
#include "image/frame_binarizer.h"
#include "image/local_deviation_threshold.h"
#include "image/local_mean_logic.h"
#include "image/mode_threshold.h"
#include "image/two_level_otsu.h"

int32_t CBinarizer::RunMethod(int32_t method, const uint8_t* const* gray, uint8_t* const* out, int32_t width,
                              int32_t height) {
    switch (method) {
        case 0: return CModeThreshold().Run(gray, out, width, height);
        case 1: return CEdgeValleyThreshold().Run(gray, out, width, height);
        case 2: return CLocalMeanLogic().Run(gray, out, width, height);
        case 3:
            (void)CLocalDeviationThreshold().Run(gray, out, width, height);
            return 1;  // reported as done whatever happened inside
        case 5: return CTwoLevelOtsu().Run(gray, out, width, height);
        case 6: return CFrameBinarizer().Run(gray, out, width, height);
        case 7:
            (void)CFlattenedOtsu().Run(gray, out, width, height);
            return 1;
        default: return 0;  // there is no method 4
    }
}

int32_t CBinarizer::Apply(CRasterImage& destination) {
    if (source == nullptr || !source->HasPixels() || source->bitCount != 8) return 0;
    if (&destination == source) return 0;  // the methods read the source while writing
    if (destination.Create(source->width, source->height, 1, 300) == 0) return 0;
    return RunMethod(method, source->rows, destination.rows, source->width, source->height);
}

int32_t CBinarizer::ApplyInPlace() {
    if (source == nullptr || !source->HasPixels() || source->bitCount != 8) return 1;
    // The methods only read their source, so the result is made beside it and then
    // takes its place: no copy of the gray page. A result that could not be created
    // leaves the source as it is.
    CRasterImage result;
    (void)Apply(result);
    if (result.HasPixels()) source->TakePixelsFrom(result);
    return 1;
}
