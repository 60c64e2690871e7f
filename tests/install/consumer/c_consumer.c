/* A host of the C boundary: draws a ruled 8-bit page, loads an empty template
   store, detects, erases, matches and frees, and checks what comes back, also for
   the calls the header says give 0 or erase nothing. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <quillet/quillet.h>

enum { kWidth = 1000, kHeight = 800, kStride = (kWidth + 3) / 4 * 4, kBitStride = (kWidth + 31) / 32 * 4 };

static unsigned char page[kHeight][kStride];
static unsigned char clean[kHeight][kBitStride];
static unsigned char again[kHeight][kBitStride];

static long inked;

static void Ink(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            inked += page[y][x] != 20;
            page[y][x] = 20;
        }
}

static long BlackPixels(unsigned char (*bits)[kBitStride]) {
    long black = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) black += (bits[y][x / 8] >> (7 - x % 8)) & 1;
    return black;
}

static int Fail(const char* what) {
    fprintf(stderr, "c consumer: %s\n", what);
    FreeLineTemplate();
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: c_consumer EMPTY_TEMPLATE_FILE");
    memset(page, 235, sizeof page);
    for (int i = 0; i < 4; ++i) Ink(100, 100 + 200 * i, 900, 102 + 200 * i);  /* rows of a table */
    for (int i = 0; i < 3; ++i) Ink(100 + 400 * i, 100, 102 + 400 * i, 702); /* its columns */
    uint8_t* rows[kHeight];
    uint8_t* cleanRows[kHeight];
    uint8_t* againRows[kHeight];
    for (int y = 0; y < kHeight; ++y) {
        rows[y] = page[y];
        cleanRows[y] = clean[y];
        againRows[y] = again[y];
    }

    /* Nothing loaded: no detector, so no detection. */
    if (LoadLineTemplate(NULL) != 0 || LoadLineTemplate("no-such-file.tpl") != 0) return Fail("nothing loaded");
    if (DetectFrame(rows, kWidth, kHeight, 8, 0, 0, kWidth - 1, kHeight - 1) != 0) return Fail("detected unloaded");

    if (LoadLineTemplate(argv[1]) != 1) return Fail("LoadLineTemplate failed");
    if (DetectFrame(rows, kWidth, kHeight, 8, 0, 0, kWidth - 1, kHeight - 1) != 1) return Fail("no frame detected");
    double skew = 1.0;
    if (EraseLine(cleanRows, 0, kHeight, &skew) != 1) return Fail("EraseLine failed");
    if (fabs(skew) > 0.001) return Fail("skew of a straight page is not 0");
    /* Where lines cross, a few pixels may stay; the lines themselves go. */
    if (BlackPixels(clean) * 100 > inked) return Fail("lines left on the cleaned page");

    /* Erased once per LoadLineTemplate: again, the same cleaned page; after a new
       detection, the page with its lines; after a new LoadLineTemplate, erased. */
    if (EraseLine(againRows, 0, kHeight, &skew) != 1 || memcmp(again, clean, sizeof clean) != 0)
        return Fail("a second EraseLine changed the cleaned page");
    if (DetectFrame(rows, kWidth, kHeight, 8, 0, 0, kWidth - 1, kHeight - 1) != 1) return Fail("no second frame");
    if (EraseLine(againRows, 0, kHeight, &skew) != 1 || BlackPixels(again) * 10 < inked * 9)
        return Fail("a detector erased twice");
    if (LoadLineTemplate(argv[1]) != 1 || DetectFrame(rows, kWidth, kHeight, 8, 0, 0, kWidth - 1, kHeight - 1) != 1 ||
        EraseLine(againRows, 0, kHeight, &skew) != 1 || memcmp(again, clean, sizeof clean) != 0)
        return Fail("a new LoadLineTemplate did not erase again");
    int32_t id = 0;
    double score = 1.0;
    if (LineMatch(&id, &score) != 1 || id != -1) return Fail("an empty store matched");
    FreeLineTemplate();
    printf("c consumer: detected, erased, matched\n");
    return 0;
}
