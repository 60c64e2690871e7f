/* Quillet: ruling-line detection, erasure and form matching for scanned pages.
   The whole C boundary: five functions. Each returns 1 for success, 0 for failure. */
#ifndef QUILLET_QUILLET_H
#define QUILLET_QUILLET_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(QUILLET_BUILDING)
#    define QUILLET_API __declspec(dllexport)
#  else
#    define QUILLET_API __declspec(dllimport)
#  endif
#  define QUILLET_CALL __stdcall
#else
#  define QUILLET_API __attribute__((visibility("default")))
#  define QUILLET_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the template file at `path` (a file of 5616-byte records) and prepares a
   new detector and working image. Returns 1 when the file could be opened. */
QUILLET_API int32_t QUILLET_CALL LoadLineTemplate(const char* path);

/* Binarizes the page (1, 8 or 24 bits per pixel, `height` row pointers, each row
   padded to 4 bytes) and detects its ruling lines inside the inclusive rectangle
   left, top, right, bottom. Returns 1 when a frame was detected. */
QUILLET_API int32_t QUILLET_CALL DetectFrame(uint8_t** rows, int32_t width, int32_t height, int32_t bitsPerPixel,
                                             int32_t left, int32_t top, int32_t right, int32_t bottom);

/* Erases the detected lines and writes the 1-bit page into the first `rowCount`
   host rows, ((width + 31) / 32) * 4 bytes each, and the page skew in radians into
   *skewOut. `ignored` is never read. Returns 0 when no frame has been detected. */
QUILLET_API int32_t QUILLET_CALL EraseLine(uint8_t** rows, int32_t ignored, int32_t rowCount, double* skewOut);

/* Scores the detected lines against every stored template and writes the best
   identifier and its score. Returns 1. */
QUILLET_API int32_t QUILLET_CALL LineMatch(int32_t* idOut, double* scoreOut);

/* Releases the detector, the working image and the templates. */
QUILLET_API void QUILLET_CALL FreeLineTemplate(void);

#ifdef __cplusplus
}
#endif

#endif /* QUILLET_QUILLET_H */
