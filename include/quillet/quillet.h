/* Quillet: ruling-line detection, erasure and form matching for scanned pages.
   The whole C boundary: five functions. Each returns 1 for success, 0 for failure,
   and never a reason: each declaration lists what gives 0. Calls come from one
   thread at a time. */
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

/* Empties the template store, reads the template file at `path` into it (headerless
   5616-byte records; a trailing partial record is dropped) and makes a new detector
   and an empty working image. Any earlier detection is forgotten.
   Returns 1 when the file could be opened, whatever it holds. An empty file gives an
   empty store: that is the way in for a host that only detects and erases lines
   (LineMatch then reports identifier -1 and score 0.0).
   Returns 0, with no new detector:
   - when `path` is NULL: nothing changes;
   - when the file cannot be opened (missing, unreadable): the store is emptied and
     any earlier detection is forgotten, so EraseLine returns 0 until the next
     successful DetectFrame. A detector made by an earlier successful call is kept,
     and with it whether its one erasure is used; without one, DetectFrame,
     EraseLine and LineMatch return 0 until a LoadLineTemplate succeeds.
   Each successful call allows the lines of one page to be erased (see EraseLine). */
QUILLET_API int32_t QUILLET_CALL LoadLineTemplate(const char* path);

/* Binarizes the page (1, 8 or 24 bits per pixel, `height` row pointers, each row
   padded to 4 bytes) and detects its ruling lines inside the inclusive rectangle
   left, top, right, bottom. Returns 1 when detection ran; a page without ruling
   lines also gives 1, with no lines.
   Returns 0, without a reason:
   - when there is no detector: no LoadLineTemplate has succeeded yet, or
     FreeLineTemplate came after it (LoadLineTemplate(NULL) or on a missing file
     makes none);
   - when the page is refused: `rows` or one of its rows NULL, width or height
     below 1, another depth, a page too large to hold; the working page stays;
   - when detection fails: the rectangle is inverted, one pixel high or wide, or
     not wholly inside the page, or memory runs short. The working page is then
     this page, while an earlier detection since the last LoadLineTemplate still
     counts for EraseLine (with its skew). */
QUILLET_API int32_t QUILLET_CALL DetectFrame(uint8_t** rows, int32_t width, int32_t height, int32_t bitsPerPixel,
                                             int32_t left, int32_t top, int32_t right, int32_t bottom);

/* Erases the detected lines from the working page and writes that page, 1 bit per
   pixel (1 = black) whatever depth it came in, into the first `rowCount` host rows
   (at most the page's height), ((width + 31) / 32) * 4 bytes each, and the page skew
   in radians into *skewOut. `ignored` is never read.
   Returns 0, writing nothing, when there is no detector, when no DetectFrame has
   succeeded since the last LoadLineTemplate, or when `skewOut`, `rows` (with rows
   to copy) or one of those rows is NULL.
   Lines are erased once per successful LoadLineTemplate. Every later EraseLine
   returns 1 and erases nothing: it hands back the working page as it is (the page
   it erased before if no DetectFrame came between, else the latest DetectFrame's
   page, binarized, with its lines in place), until the next successful
   LoadLineTemplate. Erasing the lines of a further page therefore takes a new
   LoadLineTemplate; an empty template file will do. */
QUILLET_API int32_t QUILLET_CALL EraseLine(uint8_t** rows, int32_t ignored, int32_t rowCount, double* skewOut);

/* Scores the detected lines against every stored template and writes the best
   identifier and its score; with an empty store, -1 and 0.0. Returns 1; 0 without
   a detector, with a NULL pointer or when memory runs short. */
QUILLET_API int32_t QUILLET_CALL LineMatch(int32_t* idOut, double* scoreOut);

/* Releases the detector, the working image and the templates. Calling it again does
   nothing. */
QUILLET_API void QUILLET_CALL FreeLineTemplate(void);

#ifdef __cplusplus
}
#endif

#endif /* QUILLET_QUILLET_H */
