// Page loading and engine driving shared by the page subcommands.
#include "page_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "commands.h"
#include "tool_io.h"

namespace {

// Parses "L,T,R,B" into four integers. Returns false on anything else.
bool ParseRect(const std::string& text, std::array<int32_t, 4>& out) {
    std::istringstream in(text);
    for (int i = 0; i < 4; ++i) {
        long long v = 0;
        // Reading into a wider type lets 3000000000 be parsed and then refused by the range check,
        // not squeezed into 32 bits. On failure `out` may already hold the earlier numbers.
        if (!(in >> v) || v < INT32_MIN || v > INT32_MAX) return false;
        out[i] = static_cast<int32_t>(v);
        // The comma must follow its number directly: "0, 0,9,9" passes because >> skips blanks
        // before a number, but "0 ,0,9,9" does not.
        if (i < 3 && in.get() != ',') return false;
    }
    // Anything left after the fourth number, even a blank, makes the text invalid.
    return in.peek() == EOF;
}

}  // namespace

double NowMs() {
    using namespace std::chrono;
    // The clock's starting point is arbitrary, so only the difference between two calls means
    // anything.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void AddPageOptions(CLI::App& sub, PageOptions& opts) {
    sub.add_option("--rect", opts.rect, "detection rectangle L,T,R,B in pixels, inclusive (default: whole page)");
    sub.add_option("--profile", opts.profile, "profile file with the [Parameters] section (default: form.ini)");
}

int PageSession::Open(const PageOptions& opts) {
    options = opts;
    if (!opts.profile.empty()) {
        // Opened only to find out whether it can be read, so that a bad path is reported before
        // the page is loaded.
        std::FILE* f = std::fopen(opts.profile.c_str(), "rb");
        if (f == nullptr) {
            std::fprintf(stderr, "quillet: cannot read '%s': no such file or not readable\n", opts.profile.c_str());
            return kExitFile;
        }
        std::fclose(f);
        // The path is handed on through the process environment, replacing any value already
        // there, so it stays set for the rest of the process.
        setenv("QUILLET_PROFILE", opts.profile.c_str(), 1);
    }
    std::string reason;
    if (!LoadImageFile(opts.input, page, reason)) {
        std::fprintf(stderr, "quillet: cannot read '%s': %s\n", opts.input.c_str(), reason.c_str());
        return kExitFile;
    }
    if (opts.rect.empty()) {
        // The edges are inclusive, hence the minus one: a 2480x3508 page gives 0,0,2479,3507. This
        // needs the page size, so the page has to be loaded first.
        rect = {0, 0, page.width - 1, page.height - 1};
    } else if (!ParseRect(opts.rect, rect)) {
        std::fprintf(stderr, "quillet: --rect wants L,T,R,B as four integers, got '%s'\n", opts.rect.c_str());
        return kExitUsage;
    }
    return kExitDone;
}

int PageSession::Detect(const std::string& templatesPath) {
    // Without a template file the store is simply empty.
    const std::string store = templatesPath.empty() ? std::string("/dev/null") : templatesPath;
    const double t0 = NowMs();
    if (engine.LoadLineTemplate(store.c_str()) == 0) {
        std::fprintf(stderr, "quillet: cannot read '%s': cannot open the template file\n", store.c_str());
        return kExitFile;
    }
    // ParseRect checked only the syntax, so the limits are tested here before the engine sees
    // them. A right edge equal to the width is already outside, while equal left and right edges
    // make a valid one-pixel column.
    if (rect[0] > rect[2] || rect[1] > rect[3] || rect[0] < 0 || rect[1] < 0 || rect[2] >= page.width ||
        rect[3] >= page.height) {
        std::fprintf(stderr, "quillet: --rect %d,%d,%d,%d is not inside the %dx%d page\n", rect[0], rect[1], rect[2],
                     rect[3], page.width, page.height);
        return kExitUsage;
    }
    const int32_t ok = engine.DetectFrame(page.rows, page.width, page.height, page.bitCount, rect[0], rect[1],
                                          rect[2], rect[3]);
    // Time is added up, not replaced, so ElapsedMs covers Detect and Erase together. The early
    // returns above add nothing.
    elapsedMs += NowMs() - t0;
    return ok != 0 ? kExitDone : kExitNothingFound;
}

int PageSession::Erase(CRasterImage& cleaned, double& skewOut) {
    // A page that states no positive resolution gets 300. The page is created before the clock
    // starts, so this work is not counted as engine time.
    if (cleaned.Create(page.width, page.height, 1, page.xResolution > 0 ? page.xResolution : 300) == 0) {
        std::fprintf(stderr, "quillet: out of memory for a %dx%d page\n", page.width, page.height);
        return kExitFile;
    }
    const double t0 = NowMs();
    // The engine is given only the output rows and no source page, so Detect has to run on this
    // session first.
    const int32_t ok = engine.EraseLine(cleaned.rows, 0, cleaned.height, &skewOut);
    elapsedMs += NowMs() - t0;
    return ok != 0 ? kExitDone : kExitNothingFound;
}
