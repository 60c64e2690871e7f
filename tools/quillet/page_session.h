// What the detect, erase, match and template subcommands share: reading the page,
// the rectangle and profile options, and driving a CLineEngine as a host would
// through its five entry points.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/line_engine.h"
#include "image/image_data.h"

// Options common to the page subcommands.
struct PageOptions {
    std::string input;
    std::string rect;     // "L,T,R,B", empty: whole page
    std::string profile;  // profile file, empty: form.ini / QUILLET_PROFILE
    bool json = false;
};

// Adds --rect and --profile to a subcommand.
void AddPageOptions(CLI::App& sub, PageOptions& opts);

// One page on its way through the engine.
class PageSession {
public:
    // Loads the page file and applies the profile option. Returns a tool exit code;
    // on failure a message is already printed.
    int Open(const PageOptions& opts);
    // LoadLineTemplate(templates), then DetectFrame over the rectangle. Returns the
    // tool exit code: 0 detected, 1 not detected, 2 bad rectangle, 3 unreadable templates.
    int Detect(const std::string& templatesPath);
    // EraseLine into a fresh 1-bit page of the input's size.
    int Erase(CRasterImage& cleaned, double& skewOut);

    // Milliseconds spent in the engine so far (file reading and writing excluded).
    double ElapsedMs() const { return elapsedMs; }

    CLineEngine engine;
    CRasterImage page;
    std::array<int32_t, 4> rect{};
    PageOptions options;

private:
    double elapsedMs = 0.0;
};

// Monotonic clock in milliseconds.
double NowMs();
