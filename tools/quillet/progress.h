// The progress bar of a batch on stderr (only when stderr is a terminal) and the
// one-line summary at its end.
#pragma once

#include <cstdint>
#include <string>

class ProgressBar {
public:
    // `enabled` false: nothing is ever drawn.
    explicit ProgressBar(bool enabled);
    // Redraws the bar when enough time has passed since the last drawing.
    void Update(int64_t done, int64_t total, double seconds);
    // Clears the bar's line so that a message can be printed.
    void Clear();
    // The bar's text: pages done and total, pages/s, time left.
    static std::string Text(int64_t done, int64_t total, double seconds);

private:
    bool enabled;
    bool shown = false;
    double lastDrawn = -1.0;
};

// True when stderr is a terminal.
bool StderrIsTerminal();

// What came of the pages of a batch, as the summary tells it.
struct PageTally {
    int64_t pages = 0;
    int64_t failed = 0;
    int64_t nothingFound = 0;
    int64_t skipped = 0;
    int64_t withheld = 0;   // processed, not written: their file did not come through whole
    int64_t processed = 0;  // went through the pipeline
    int64_t written = 0;    // all of their outputs were written
};

// The summary line: pages and failures, pages processed and (when the batch
// writes pages) written, the other outcomes and the pages per second.
std::string SummaryText(const PageTally& tally, bool writes, double seconds);
