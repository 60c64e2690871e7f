// Pen strokes of the held-out family: cubic Bezier curves through a writer's
// points with a nib whose width follows the pressure (swelling after the pen
// lands, thinning as it lifts), block capitals and figures from a stroke
// alphabet, signatures, and ticks and crosses in check boxes.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "heldout_sheet.h"

namespace quality {

// The family's random source: the standard Mersenne twister, whose sequence the
// standard fixes, mapped to numbers by hand (the standard distributions are not
// the same on every library).
class CHeldoutRandom {
public:
    explicit CHeldoutRandom(uint32_t seed) : engine(seed) {}
    double Unit() { return static_cast<double>(engine() >> 8) / 16777216.0; }  // [0, 1)
    double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    int32_t Int(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(engine() % static_cast<uint32_t>(hi - lo + 1)); }
    bool Chance(double p) { return Unit() < p; }
    double Normal();  // Box-Muller, mean 0, deviation 1
    template <class T>
    const T& Pick(const std::vector<T>& v) { return v[engine() % v.size()]; }

private:
    std::mt19937 engine;
};

// How one person writes: nib width in pixels, slant, wobble, pressure swing.
struct Writer {
    double nib = 3.0;
    double slant = 0.1;     // shear of x by y (positive leans right)
    double wobble = 0.04;   // jitter of each point, share of the letter height
    double pressure = 0.3;  // how far the width swings along a stroke
};

Writer RandomWriter(CHeldoutRandom& rng, double nib);

// A stroke through sheet points, as cubic Bezier segments with tangents from the
// neighbouring points.
void PenStroke(CHeldoutSheet& sheet, CHeldoutRandom& rng, const Writer& w, const std::vector<SheetPoint>& points);

// A block capital or figure (A-Z, 0-9, '/', '-') in the box (x, y) - (x + cw, y + ch).
// Characters without strokes are left out.
void HandChar(CHeldoutSheet& sheet, CHeldoutRandom& rng, const Writer& w, char c, double x, double y, double cw, double ch);
// Handprinted text along a baseline with letters `ch` tall; returns the end x.
double HandText(CHeldoutSheet& sheet, CHeldoutRandom& rng, const Writer& w, const std::string& text, double x, double baseline,
                double ch);
// A signature starting at x with its body on `baseline`, `length` long and `ch`
// tall: loops that run below the baseline, a flourish through it at the end.
void Signature(CHeldoutSheet& sheet, CHeldoutRandom& rng, const Writer& w, double x, double baseline, double length, double ch);
// Marks in a check box with outer edges (x0, y0) - (x1, y1): a tick whose long
// arm leaves the box, a cross past its corners, or a filled scribble.
enum class Mark : int32_t { kNone = 0, kTick = 1, kCross = 2, kScribble = 3 };
void CheckMark(CHeldoutSheet& sheet, CHeldoutRandom& rng, const Writer& w, Mark mark, double x0, double y0, double x1, double y1);

}  // namespace quality
