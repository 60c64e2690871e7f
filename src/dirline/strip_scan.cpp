// Strip scanning: every scan line of the strip (columns for horizontal lines, rows
// for vertical ones) is turned into runs, black runs in 1-bit images and profile
// valleys in gray and colour images, and handed to the strip's run tree. Black runs
// cut off by the strip's edge are followed on into the image. 1-bit columns are
// read from bitmaps of the whole strip's columns, transposed first.
#include <limits>
#include <vector>

#include "dirline/column_transpose.h"
#include "dirline/dir_line.h"
#include "dirline/gray_profile.h"
#include "dirline/run_finders.h"
#include "platform/try_alloc.h"

namespace {

inline bool Black(const CRasterImage& img, int32_t x, int32_t y) {
    return (img.bits[static_cast<int64_t>(y) * img.stride + (x >> 3)] & (0x80u >> (x & 7))) != 0;
}

// Follows runs that touch the strip's first or last coordinate of a column on into
// the image: upwards in `img`, downwards in `below` (the page as it was before the
// strips after this one bridged it; `img` itself when they have not run yet). Only
// start and end change: lo and hi keep the part inside the strip. `span`, when
// given (strips scanned one after another on the page itself, so `below` is
// `img`), is the column's known black span: the walks pass over it at once, and
// it becomes the extent of the last run followed.
void ExtendColumnRuns(const CRasterImage& img, const CRasterImage& below, int32_t x, int32_t t, int32_t b,
                      ScanRun* runs, int32_t count, CDirLine::BlackSpan* span) {
    const int32_t lastRow = img.height - 1;
    for (int32_t i = 0; i < count; ++i) {
        ScanRun& r = runs[i];
        bool followed = false;
        if (r.end == b && b != lastRow) {
            followed = true;
            while (r.end < lastRow) {
                if (span != nullptr && span->from <= r.end + 1 && r.end + 1 <= span->to) r.end = span->to;
                if (r.end >= lastRow || !Black(below, x, r.end + 1)) break;
                ++r.end;
            }
        }
        if (r.start == t && r.start > 0) {
            followed = true;
            while (r.start > 0) {
                if (span != nullptr && span->from <= r.start - 1 && r.start - 1 <= span->to) r.start = span->from;
                if (r.start <= 0 || !Black(img, x, r.start - 1)) break;
                --r.start;
            }
        }
        // Every pixel of the run is black now, and stays so while the strips are
        // scanned (bridging only paints pixels black).
        if (followed && span != nullptr) *span = {r.start, r.end};
    }
}

// The same along a row; whole black bytes are passed at once.
void ExtendRowRuns(const CRasterImage& img, int32_t y, int32_t l, int32_t r, ScanRun* runs, int32_t count) {
    const int32_t lastColumn = img.width - 1;
    const uint8_t* row = img.bits + static_cast<int64_t>(y) * img.stride;
    for (int32_t i = 0; i < count; ++i) {
        ScanRun& run = runs[i];
        if (run.end == r && r != lastColumn) {
            int32_t e = run.end;
            while (e < lastColumn) {
                const int32_t n = e + 1;
                if ((n & 7) == 0 && n + 7 <= lastColumn && row[n >> 3] == 0xFF) {
                    e += 8;
                    continue;
                }
                if ((row[n >> 3] & (0x80u >> (n & 7))) == 0) break;
                e = n;
            }
            run.end = e;
        }
        if (run.start == l && run.start > 0) {
            int32_t s = run.start;
            while (s > 0) {
                const int32_t n = s - 1;
                if ((n & 7) == 7 && n - 7 >= 0 && row[n >> 3] == 0xFF) {
                    s -= 8;
                    continue;
                }
                if ((row[n >> 3] & (0x80u >> (n & 7))) == 0) break;
                s = n;
            }
            run.start = s;
        }
    }
}

// The page guard counts the runs of every this many scan lines of a 1-bit strip.
constexpr int32_t kGuardStep = 8;

// True when `sampled` scan lines of `length` pixels hold more than `perMille`
// runs per 1000 pixels.
// In double: the product may pass the int64 range for absurd rectangles.
bool SampledTooDense(int64_t found, int32_t sampled, int32_t length, int32_t perMille) {
    return static_cast<double>(found) * 1000.0 > static_cast<double>(perMille) * sampled * length;
}

// A strip too dense for lines gives up its run tree at once.
ResultCode DropDenseStrip(CConnTree& tree) {
    tree.Release();
    return ResultCode::kStripTooDense;
}

}  // namespace

ResultCode CDirLine::ScanStrip(CRasterImage& image, int32_t l, int32_t t, int32_t r, int32_t b) {
    if (paramsSet == 0) SetDefaultParameters();
    if (currentStrip < 0 || static_cast<size_t>(currentStrip) >= trees.size() || !trees[currentStrip]) {
        // The argument checks come first, as for a strip with a tree.
        const int32_t depth = image.bitCount;
        if (depth != 1 && depth != 8 && depth != 24) return ResultCode::kBadDepth;
        if (!(0 <= t && t < image.height && 0 <= b && b < image.height && t <= b)) return ResultCode::kOutsideImage;
        if (!(0 <= l && l < image.width && 0 <= r && r < image.width && l <= r)) return ResultCode::kOutsideImage;
        return ResultCode::kBadArguments;
    }
    return ScanStripInto(*trees[currentStrip], image, l, t, r, b, nullptr, &columnSpans);
}

ResultCode CDirLine::ScanStripInto(CConnTree& tree, CRasterImage& image, int32_t l, int32_t t, int32_t r, int32_t b,
                                   const std::vector<uint64_t>* paintedColumns, std::vector<BlackSpan>* spans) const {
    const int32_t depth = image.bitCount;
    if (depth != 1 && depth != 8 && depth != 24) return ResultCode::kBadDepth;
    const int32_t W = image.width;
    const int32_t H = image.height;
    if (!(0 <= t && t < H && 0 <= b && b < H && t <= b)) return ResultCode::kOutsideImage;
    if (!(0 <= l && l < W && 0 <= r && r < W && l <= r)) return ResultCode::kOutsideImage;
    if (tree.Init(l, t, r, b) == 0) return ResultCode::kNoMemory;

    const bool columns = direction == 1;
    const int32_t length = columns ? b - t + 1 : r - l + 1;
    std::vector<int32_t> profile;
    std::vector<int32_t> work;
    std::vector<ScanRun> runs;
    if (!TryResize(profile, static_cast<size_t>(length) + 4) || !TryResize(work, static_cast<size_t>(length) + 4) ||
        !TryResize(runs, 2 * static_cast<size_t>(length))) {
        return ResultCode::kNoMemory;
    }
    if (image.bits == nullptr || image.stride <= 0) return ResultCode::kNoPixels;
    // Rows shorter than the width says cannot be read safely.
    if (image.stride < (static_cast<int64_t>(W) * depth + 7) / 8) return ResultCode::kNoPixels;
    const uint8_t* bits = image.bits;
    const int32_t stride = image.stride;
    ScanRun* out = runs.data();
    // The page guard (options.denseStripRuns, runs per 1000 pixels). A 1-bit strip
    // is judged before its tree is built, from the runs its run finders find on
    // every kGuardStep-th scan line, before bridging. On 8 and 24 bits the tree's
    // run count only grows, so the scan stops as soon as it passes the strip's
    // allowance.
    const int32_t perMille = options.denseStripRuns;
    // In double, so that no product overflows for any rectangle.
    const double allowance = perMille > 0 ? static_cast<double>(perMille) * tree.lineCount * length / 1000.0
                                          : std::numeric_limits<double>::infinity();
    const auto tooDense = [&tree, allowance]() { return static_cast<double>(tree.nextFree) > allowance; };

    if (depth == 1 && columns) {
        // The strip's columns are transposed into bitmaps first, whole vectors of
        // byte columns at a time. Bridging paints only the pixels of its own column,
        // whose bitmap has been read by then, so the later bitmaps stay as the
        // image was when each column was reached.
        const int32_t words = ColumnWords(length);
        const int32_t firstByte = l >> 3;
        const int32_t byteCount = (r >> 3) - firstByte + 1;
        // With the columns as PaintBridges kept them, the page is bridged already:
        // the runs are joined alike without painting, and runs are followed down
        // in the page as it was before.
        const bool painted = paintedColumns != nullptr && painted_ != nullptr &&
                             paintedColumns->size() == ColumnBitmapWords(byteCount, words);
        std::vector<uint64_t> own;
        if (!painted) {
            if (!TryResize(own, ColumnBitmapWords(byteCount, words))) return ResultCode::kNoMemory;
            TransposeStripColumns(bits, stride, firstByte, byteCount, t, b, own.data(), words);
        }
        const uint64_t* block = painted ? paintedColumns->data() : own.data();
        const CRasterImage& below = painted ? *painted_->unpainted : image;
        if (perMille > 0) {
            int64_t found = 0;
            int32_t sampled = 0;
            for (int32_t x = l; x <= r; x += kGuardStep, ++sampled)
                found += CountColumnBitsRuns(block + static_cast<size_t>(x - 8 * firstByte) * words, length);
            if (SampledTooDense(found, sampled, length, perMille)) return DropDenseStrip(tree);
        }
        for (int32_t x = l; x <= r; ++x) {
            const uint64_t* bitmap = block + static_cast<size_t>(x - 8 * firstByte) * words;
            int32_t n = RunsFromColumnBits(bitmap, length, t, out);
            if (params.rls != 0) {
                if (painted) BridgeRowRuns(out, n);
                else BridgeColumnRuns(image, x, out, n);
            }
            for (int32_t i = 0; i < n; ++i) out[i].line = x;
            CDirLine::BlackSpan* span =
                spans != nullptr && static_cast<size_t>(x) < spans->size() ? &(*spans)[static_cast<size_t>(x)] : nullptr;
            ExtendColumnRuns(image, below, x, t, b, out, n, span);
            if (tree.AddLine(out, n, x) != 0) return ResultCode::kNoMemory;
        }
        return ResultCode::kOk;
    }

    const int32_t first = columns ? l : t;
    const int32_t last = columns ? r : b;
    if (depth == 1 && perMille > 0) {
        int64_t found = 0;
        int32_t sampled = 0;
        for (int32_t s = first; s <= last; s += kGuardStep, ++sampled) found += CountRowRuns(bits, stride, s, l, r);
        if (SampledTooDense(found, sampled, length, perMille)) return DropDenseStrip(tree);
    }
    for (int32_t s = first; s <= last; ++s) {
        int32_t n = 0;
        if (depth == 1) {
            n = FindRowRuns(bits, stride, s, l, r, out);
            if (params.rls != 0) BridgeRowRuns(out, n);
        } else if (columns) {
            ReadColumnProfile(bits, stride, s, t, b, profile.data(), depth);
            n = FindValleys(profile.data(), t, b, out, work.data(), params.valleyGrayDepth, params.maxLineWidth);
        } else {
            ReadRowProfile(bits, stride, s, l, r, profile.data(), depth);
            n = FindValleys(profile.data(), l, r, out, work.data(), params.valleyGrayDepth, params.maxLineWidth);
        }
        for (int32_t i = 0; i < n; ++i) out[i].line = s;
        if (depth == 1) ExtendRowRuns(image, s, l, r, out, n);
        if (tree.AddLine(out, n, s) != 0) return ResultCode::kNoMemory;
        if (depth != 1 && tooDense()) return DropDenseStrip(tree);
    }
    return ResultCode::kOk;
}

ResultCode CDirLine::PaintBridges(CRasterImage& image, int32_t l, int32_t t, int32_t r, int32_t b,
                                  PaintedStrips& keep) const {
    keep.columns.clear();
    if (!ScanPaintsImage(image)) return ResultCode::kOk;
    if (l < 0 || t < 0 || r >= image.width || b >= image.height || r < l || b < t) return ResultCode::kOutsideImage;
    if (image.bits == nullptr || image.stride <= 0 || image.stride < (static_cast<int64_t>(image.width) + 7) / 8)
        return ResultCode::kNoPixels;
    const int32_t strips = StripCountOf(t, b);
    const int32_t firstByte = l >> 3;
    const int32_t byteCount = (r >> 3) - firstByte + 1;
    const int32_t perMille = options.denseStripRuns;
    std::vector<ScanRun> runs;
    // All memory first, so that a page is painted whole or not at all.
    if (!TryResize(keep.columns, static_cast<size_t>(strips)) || !TryResize(runs, 2 * (static_cast<size_t>(b - t) + 1)))
        return ResultCode::kNoMemory;
    for (int32_t i = 0; i < strips; ++i) {
        const StripBounds s = StripAt(i, t, b);
        if (!TryResize(keep.columns[static_cast<size_t>(i)], ColumnBitmapWords(byteCount, ColumnWords(s.hi - s.lo + 1)))) {
            keep.columns.clear();
            return ResultCode::kNoMemory;
        }
    }
    for (int32_t i = 0; i < strips; ++i) {
        // The strip's columns as ScanStrip reads them: transposed from the page as
        // the strips before it left it, dropped by the page guard alike.
        const StripBounds s = StripAt(i, t, b);
        const int32_t length = s.hi - s.lo + 1;
        const int32_t words = ColumnWords(length);
        uint64_t* block = keep.columns[static_cast<size_t>(i)].data();
        TransposeStripColumns(image.bits, image.stride, firstByte, byteCount, s.lo, s.hi, block, words);
        if (perMille > 0) {
            int64_t found = 0;
            int32_t sampled = 0;
            for (int32_t x = l; x <= r; x += kGuardStep, ++sampled)
                found += CountColumnBitsRuns(block + static_cast<size_t>(x - 8 * firstByte) * words, length);
            if (SampledTooDense(found, sampled, length, perMille)) continue;
        }
        for (int32_t x = l; x <= r; ++x) {
            const uint64_t* bitmap = block + static_cast<size_t>(x - 8 * firstByte) * words;
            int32_t n = RunsFromColumnBits(bitmap, length, s.lo, runs.data());
            BridgeColumnRuns(image, x, runs.data(), n);
        }
    }
    return ResultCode::kOk;
}
