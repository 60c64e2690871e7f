// The extractor object and its detection driver: the rectangle is cut into strips
// 400 pixels apart that overlap by 21; each strip is scanned into a run tree, cut
// into chain items and turned into candidates, and after the last strip the
// candidates become the line set.
#include "dirline/dir_line.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "platform/task_pool.h"
#include "platform/try_alloc.h"

QUILLET_IMPLEMENT_CLASS(CDirLine, CObjectBase)

namespace {

// Strips start this many pixels apart and reach this far past their start, so
// consecutive strips share 21 coordinates.
constexpr int32_t kStripStep = 400;
constexpr int32_t kStripReach = 420;

// The built-in parameter block.
constexpr DirLineParams kDefaultParams = {30, 30, 50, 15, 1, 0, 0, 15};
// Set by the constructor before any parameter block arrives.
constexpr int32_t kDefaultMaxGap = 15;

// Quality threshold and length margin of line building.
constexpr double kMinQuality = 0.8;
constexpr int32_t kLengthMargin = kBuildLengthMargin;

// The length line building asks for: the minimum length plus the margin, held at
// the int32 limit so that a saturated profile length cannot overflow.
int32_t BuildLength(int32_t minLength) {
    const int64_t length = int64_t{minLength} + kLengthMargin;
    return static_cast<int32_t>(std::min<int64_t>(length, std::numeric_limits<int32_t>::max()));
}

template <class T>
void Free(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

// The scans of a detection's strips, taken in strip order by whichever thread
// asks next; each strip's status is kept until the strip is finished. `Scan`
// scans strip i and returns its status; it must outlive the object.
template <class Scan>
class StripScans {
public:
    StripScans(int32_t count, const Scan& scan) : count(count), scan(scan) {
        ready = TryResize(status, static_cast<size_t>(count)) && TryResize(done, static_cast<size_t>(count));
    }
    bool Ready() const { return ready; }
    // Scans the next strip no thread has taken. False when every strip is taken.
    bool ScanNext() {
        const int32_t i = next.fetch_add(1);
        if (i >= count) return false;
        const ResultCode s = scan(i);
        {
            std::lock_guard<std::mutex> hold(mutex);
            status[static_cast<size_t>(i)] = s;
            done[static_cast<size_t>(i)] = 1;
        }
        scanned.notify_all();
        return true;
    }
    // The status of strip i once scanned; scans strips not yet taken meanwhile.
    ResultCode WaitFor(int32_t i) {
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(mutex);
                if (done[static_cast<size_t>(i)] != 0) return status[static_cast<size_t>(i)];
            }
            if (!ScanNext()) break;
        }
        // Strip i is being scanned by another thread.
        std::unique_lock<std::mutex> lock(mutex);
        scanned.wait(lock, [&] { return done[static_cast<size_t>(i)] != 0; });
        return status[static_cast<size_t>(i)];
    }

private:
    const int32_t count;
    const Scan& scan;
    bool ready = false;
    std::atomic<int32_t> next{0};
    std::mutex mutex;
    std::condition_variable scanned;
    std::vector<ResultCode> status;
    std::vector<uint8_t> done;
};

}  // namespace

CDirLine::CDirLine() {
    params.maxGap = kDefaultMaxGap;
    stripItemEnd.assign(1, 0);
}

CDirLine::~CDirLine() { Clear(); }

int32_t CDirLine::SetParameters(int32_t dir, const DirLineParams& block) {
    direction = dir;
    paramsSet = 1;
    params = block;
    return 0;
}

void CDirLine::SetDefaultParameters() {
    params = kDefaultParams;
    paramsSet = 1;
}

void CDirLine::Clear() {
    for (int32_t i = 0; i <= currentStrip && static_cast<size_t>(i) < trees.size(); ++i) trees[i].reset();
    Free(trees);
    currentStrip = 0;
    Free(lines);
    lineCount = 0;
    Free(candidates);
    candidateCount = 0;
    Free(items);
    // The kept points are only a faster way to the same rating: their storage stays
    // for the next page, which then neither copies nor faults it in as it grows.
    pointsOfItem.clear();
    itemPoints.clear();
    runsOfItem.clear();
    runExtents.clear();
    runPeaks.clear();
    itemCount = 0;
    stripFirstItem = 0;
    std::fill(std::begin(alongExtentHist), std::end(alongExtentHist), 0);
    std::fill(std::begin(crossExtentHist), std::end(crossExtentHist), 0);
    minVerLength = 0;
    minHorLength = 0;
}

ResultCode CDirLine::Detect(CRasterImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Clear();
    area[0] = left;
    area[1] = top;
    area[2] = right;
    area[3] = bottom;
    const bool alongY = direction != 0;
    const int64_t first = alongY ? top : left;
    const int64_t last = alongY ? bottom : right;
    // An inverted rectangle has no strips.
    const int64_t n = last < first ? 0 : (last - first + kStripStep - 1) / kStripStep;
    stripCount = static_cast<int32_t>(n);
    if (n == 0) {
        Free(stripItemEnd);
        return ResultCode::kExtractionFailed;
    }
    // A rectangle that strip scanning would refuse fails before the strip tables
    // are sized for it.
    if (left < 0 || top < 0 || right >= image.width || bottom >= image.height) {
        Free(stripItemEnd);
        return ResultCode::kOutsideImage;
    }
    std::vector<int32_t> ends;
    if (!TryResize(trees, static_cast<size_t>(n)) || !TryResize(ends, static_cast<size_t>(n))) {
        Free(trees);
        Free(stripItemEnd);
        return ResultCode::kNoMemory;
    }
    stripItemEnd.swap(ends);
    // The black spans of the columns, for the 1-bit column scans of the strips;
    // without memory the runs are followed pixel by pixel. They go on every way out.
    struct DropSpans {
        std::vector<BlackSpan>& spans;
        ~DropSpans() { std::vector<BlackSpan>().swap(spans); }
    } dropSpans{columnSpans};

    // Over a page PaintBridges painted, every strip reads the columns it kept.
    const bool keptColumns = painted_ != nullptr && painted_->unpainted != nullptr &&
                             painted_->columns.size() == static_cast<size_t>(stripCount);
    const bool parallel = IsParallel(pool) && stripCount > 1 && (!ScanPaintsImage(image) || keptColumns);
    if (keptColumns && paramsSet == 0) SetDefaultParameters();
    // Strips scanned one after another on the page itself pass over the black
    // spans earlier strips followed in each column (taken after the first strip's
    // tree); at once, or over kept columns, each strip follows its runs pixel by pixel.
    const auto keepSpans = [&]() {
        if (!keptColumns && keepColumnSpans && direction == 1 && image.bitCount == 1 &&
            TryResize(columnSpans, static_cast<size_t>(image.width)))
            std::fill(columnSpans.begin(), columnSpans.end(), BlackSpan{1, 0});
    };
    const auto scan = [&](int32_t i) {
        const StripBounds s = StripAt(i, first, last);
        if (!keptColumns && !parallel)
            return alongY ? ScanStrip(image, left, s.lo, right, s.hi) : ScanStrip(image, s.lo, top, s.hi, bottom);
        CConnTree& tree = *trees[static_cast<size_t>(i)];
        return alongY ? ScanStripInto(tree, image, left, s.lo, right, s.hi,
                                      keptColumns ? &painted_->columns[static_cast<size_t>(i)] : nullptr, nullptr)
                      : ScanStripInto(tree, image, s.lo, top, s.hi, bottom, nullptr, nullptr);
    };
    // The rest of strip i after its scan, in strip order: chains, candidates and
    // the size estimate. Returns kOk, or the failure of the strip's scan.
    const auto finish = [&](int32_t i, ResultCode status) {
        currentStrip = i;
        if (status != ResultCode::kOk && status != ResultCode::kStripTooDense) return status;
        // A dropped strip has no tree: it adds no items, candidates or components.
        if (status == ResultCode::kOk) (void)ExtractChains();
        stripItemEnd[i] = itemCount;
        if (status == ResultCode::kOk) (void)FormCandidates();
        // Read after the scan: the first strip's scan loads the defaults into an
        // extractor that was never given parameters.
        const int32_t ownMinLength = direction == 1 ? params.minHorLineLength : params.minVerLineLength;
        if (ownMinLength == 0) {
            (void)EstimateSizes(i == stripCount - 1 ? 1 : 0);
            // The component boxes served the size estimate alone.
            trees[i]->ReleaseComponentBoxes();
        }
        stripFirstItem = itemCount;
        return ResultCode::kOk;
    };
    if (!parallel) {
        for (int32_t i = 0; i < stripCount; ++i) {
            currentStrip = i;
            if (MakeStripTree(i) != 0) return ResultCode::kNoMemory;
            if (i == 0) keepSpans();
            const ResultCode finished = finish(i, scan(i));
            if (finished != ResultCode::kOk) return finished;
        }
    } else {
        // The strips' scans read the page and write their own trees only, so they
        // run at once on the pool; one task finishes the strips in order as their
        // scans come in, scanning the next strip itself when none is free.
        if (paramsSet == 0) SetDefaultParameters();
        for (int32_t i = 0; i < stripCount; ++i)
            if (MakeStripTree(i) != 0) return ResultCode::kNoMemory;
        StripScans<decltype(scan)> scans(stripCount, scan);
        if (!scans.Ready()) return ResultCode::kNoMemory;
        ResultCode finished = ResultCode::kOk;
        pool->Run(pool->Threads(), [&](int32_t k) {
            if (k != 0) {
                while (scans.ScanNext()) {
                }
                return;
            }
            for (int32_t i = 0; i < stripCount && finished == ResultCode::kOk; ++i)
                finished = finish(i, scans.WaitFor(i));
        });
        if (finished != ResultCode::kOk) return finished;
    }
    if (params.minHorLineLength != 0) minHorLength = params.minHorLineLength;
    if (params.minVerLineLength != 0) minVerLength = params.minVerLineLength;
    int32_t minLength = std::max(minHorLength, minVerLength);
    if (options.shortMinLength > 0) minLength = std::min(minLength, options.shortMinLength);
    (void)BuildLines(image, BuildLength(minLength), kMinQuality, params.maxLineWidth);
    // The kept points served candidate formation and line building; the few ratings
    // after detection (lines made of single items) walk the runs instead, as they
    // do without points, and the memory is free for erasure.
    std::vector<ItemPoints>().swap(pointsOfItem);
    std::vector<int32_t>().swap(itemPoints);
    KeepRunsOfLinesOnly();
    return ResultCode::kOk;
}

int32_t CDirLine::MakeStripTree(int32_t i) {
    try {
        trees[static_cast<size_t>(i)] = std::make_unique<CConnTree>();
    } catch (...) {
        return -1;
    }
    trees[static_cast<size_t>(i)]->direction = direction;
    trees[static_cast<size_t>(i)]->reusePool = true;
    return 0;
}

int32_t CDirLine::StripCountOf(int64_t first, int64_t last) {
    return last < first ? 0 : static_cast<int32_t>((last - first + kStripStep - 1) / kStripStep);
}

CDirLine::StripBounds CDirLine::StripAt(int32_t i, int64_t first, int64_t last) {
    const int64_t offset = static_cast<int64_t>(kStripStep) * i;
    return {static_cast<int32_t>(first + offset), static_cast<int32_t>(first + std::min(offset + kStripReach, last - first))};
}

bool CDirLine::ScanPaintsImage(const CRasterImage& image) const {
    // Before the first scan an extractor without parameters takes the defaults.
    const int32_t rls = paramsSet != 0 ? params.rls : kDefaultParams.rls;
    return direction == 1 && image.bitCount == 1 && rls != 0;
}

int32_t CDirLine::StripOfItem(int32_t item) const {
    // Only the strips of the current detection are looked at.
    const int32_t n = std::min<int32_t>(stripCount, static_cast<int32_t>(stripItemEnd.size()));
    for (int32_t j = 0; j < n; ++j)
        if (item < stripItemEnd[j]) return j;
    return -1;
}
