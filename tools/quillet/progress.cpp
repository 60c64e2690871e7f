// The bar is redrawn in place with a carriage return, at most ten times a second.
#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

// Draws a one-line progress bar on stderr and wipes it again. Update decides whether a redraw is
// due, gets the contents from Text and records the time and that a bar is showing; Clear acts only
// when one is. Update compares its `seconds` with those of the last drawing, so a caller must pass
// the same running time throughout. Call Clear before printing any other message, or the message
// lands on the bar's line.
constexpr int32_t kBarWidth = 30;
constexpr double kRedrawSeconds = 0.1;

std::string Clock(double seconds) {
    // Rounding comes before the split into units, so 59.6 seconds becomes "1:00" and not "0:60".
    const auto s = static_cast<int64_t>(seconds + 0.5);
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    }
    return text;
}

}  // namespace

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

ProgressBar::ProgressBar(bool on) : enabled(on) {}

std::string ProgressBar::Text(int64_t done, int64_t total, double seconds) {
    // Keeps the bar within its width and the time left from going negative: 12 done of 10 is shown
    // as 12/12.
    total = std::max(total, done);
    // The cast rounds down, so 99 of 100 pages fill 29 places and the last one waits for the final
    // page.
    const int32_t filled =
        total > 0 ? static_cast<int32_t>(static_cast<double>(done) / static_cast<double>(total) * kBarWidth) : 0;
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    std::string bar = "[" + std::string(static_cast<size_t>(filled), '#') +
                      std::string(static_cast<size_t>(kBarWidth - filled), '.') + "]";
    char text[160];
    if (rate > 0.0) {
        std::snprintf(text, sizeof text, " %lld/%lld pages  %.1f pages/s  %s left", static_cast<long long>(done),
                      static_cast<long long>(total), rate,
                      Clock(static_cast<double>(total - done) / rate).c_str());
    } else {
        std::snprintf(text, sizeof text, " %lld/%lld pages", static_cast<long long>(done),
                      static_cast<long long>(total));
    }
    return bar + text;
}

void ProgressBar::Update(int64_t done, int64_t total, double seconds) {
    // The negative start value of lastDrawn lets the first call through, and a finished count is
    // drawn however recent the last drawing was.
    if (!enabled || (lastDrawn >= 0.0 && seconds - lastDrawn < kRedrawSeconds && done < total)) return;
    lastDrawn = seconds;
    // The escape sequence after the text erases what a longer earlier text left behind.
    std::fprintf(stderr, "\r%s\033[K", Text(done, total, seconds).c_str());
    std::fflush(stderr);
    shown = true;
}

void ProgressBar::Clear() {
    if (!shown) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown = false;
}

std::string SummaryText(const PageTally& t, bool writes, double seconds) {
    const auto n = [](int64_t v) { return std::to_string(v); };
    const double rate = seconds > 0.0 ? static_cast<double>(t.processed) / seconds : 0.0;
    char rateText[64];
    std::snprintf(rateText, sizeof rateText, "%.1f pages/s", rate);
    std::string text = n(t.pages) + " pages, " + n(t.failed) + (t.failed == 1 ? " failure; " : " failures; ") +
                       n(t.processed) + " processed";
    if (writes) text += ", " + n(t.written) + " written";
    text += " (" + n(t.nothingFound) + " nothing found, " + n(t.skipped) + " skipped";
    if (writes) text += ", " + n(t.withheld) + " not written";
    return text + "); " + rateText;
}
