// The preset table. Each preset lists its keys in the order they are documented
// in profiles/<name>.ini, which holds the same keys for hosts of the C boundary.
#include "detect/presets.h"

#include "detect/detect_params.h"
#include "platform/profile.h"

namespace {

struct Preset {
    const char* name;
    ProfileOverrides keys;
};

const std::vector<Preset>& Presets() {
    static const std::vector<Preset> presets = {
        {"ocr",
         {
             // Detection: lengths follow the page's resolution, chains end at their
             // own line, rows of text and columns of digits are no lines, short box
             // sides and comb ticks are found, pen strokes crossing a rule are not.
             {"ScaleWithDpi", "1"},
             // The pipeline's pages without a plausible resolution of their own
             // (none, or one that makes the page larger than 17 inches) take the
             // one their letters and paper size show.
             {"EstimateDpi", "1"},
             {"TrimChainEnds", "1"},
             {"GlyphChainSize", "40"},
             {"ShortLineLength", "34"},
             {"AnchorVerLinesBelow", "200"},
             {"CombTickLength", "9"},
             {"DottedRules", "1"},
             // Dashed rules: gaps up to 20 pixels are bridged (15 by default).
             {"MaxGap", "20"},
             // Dashed and dotted rules run on through the text written on them.
             {"BrokenRuleSpan", "400"},
             // Short horizontal lines with a free end are bars of handprinted letters.
             {"AnchorHorLinesBelow", "150"},
             // Strokes written from top to bottom of a character box are off the
             // pitch of the box sides.
             {"BoxPitchBelow", "200"},
             // Erasure: strokes on a rule keep their pixels and lose the rule's,
             // vertical lines are erased from 9 rows (at 300 dpi) on, and
             // horizontal lines above quality 0.88 (rules with text sitting on them).
             {"RepairStrokes", "1"},
             {"MinVerEraseSpan", "9"},
             {"HorEraseQuality", "880"},
             // The page comes back as binarized less the lines: gaps detection
             // bridged (counters of small letters) go white again.
             {"ClearBridgedGaps", "1"},
             // Detection: the four sides of check boxes (closed rectangles up to 64
             // pixels a side) are found as lines, so that erasure removes them.
             {"CheckBoxSide", "64"},
             // Dots and dashes of a broken rule, and specks of a rule, left in its
             // band and touching nothing beyond it are cleared.
             {"ClearFreeBandInk", "1"},
             // Page guard: strips holding more than 100 runs per 1000 pixels
             // (speckle, dense noise; forms hold at most about 40) give no lines
             // and build no run trees.
             {"DenseStripRuns", "100"},
             // The sides of the check boxes found are erased, however short.
             {"EraseCheckBoxes", "1"},
             // Detection: check boxes a tick or cross cuts short at the corners
             // are found too.
             {"MarkedCheckBoxes", "1"},
             // Sides thickened to 4 pixels by binarization make check boxes at
             // low resolutions too.
             {"CheckBoxWidthFloor", "4"},
             // Erasure: the sides of rows of character boxes on their row's pitch
             // are erased though letters on the rules touch their ends.
             {"EraseBoxRowSides", "1"},
             // The comb ticks found are erased whatever their quality.
             {"EraseCombTicks", "1"},
             // Detection: comb ticks cover their rule at the comb's own pitch.
             {"CombPitchCover", "1"},
             // Off in the preset, listed so that hosts can turn it on: a rule's end
             // is cut back only to its own crossings, not to the corner of a small
             // box near it. The rules it lets erasure take carry text whose
             // pixels on them stroke repair does not all keep yet.
             {"OwnCrossingEnds", "0"},
             // Skew: a page without long clean lines (boxes, short rules) takes
             // its skew from its clean lines of any length.
             {"PageSkewFallback", "1"},
             // Detection: short vertical lines need only be 7 times as long as
             // wide (10 without it): character boxes' sides are about 10.
             {"ShortLineWidthRatio", "7"},
             // Detection: a lone vertical chain makes a line from ShortLineLength
             // on also below 30 pixels (box sides at 200 dpi).
             {"ShortSingleChains", "1"},
             // Detection: the pitch of a row of character boxes is followed from
             // side to side, so boxes a little wider or narrower shift no side off it.
             {"BoxPitchDrift", "1"},
             // Matching: templates are aligned on the page by the offset their
             // lines vote for, so forms without a full corner match too.
             {"AlignByVote", "1"},
             // Detection: vertical lines made of the stems of digits stacked in a
             // column beside a rule are no lines.
             {"GlyphStackLines", "1"},
             // Erasure: on gray and colour pages, cleared pixels at least 30 levels
             // darker than the rule's ink around them (text or pen crossing it)
             // come back beside the ink left.
             {"OffToneInkMargin", "30"},
         }},
    };
    return presets;
}

const std::string* FindProfileKeyIn(const std::vector<std::string>& names, std::string_view key) {
    for (const std::string& n : names) {
        if (SameProfileName(n, key)) return &n;
    }
    return nullptr;
}

}  // namespace

const ProfileOverrides* FindPreset(std::string_view name) {
    for (const Preset& p : Presets()) {
        if (name == p.name) return &p.keys;
    }
    return nullptr;
}

std::vector<std::string> PresetNames() {
    std::vector<std::string> names;
    for (const Preset& p : Presets()) names.emplace_back(p.name);
    return names;
}

std::vector<std::string> ProfileKeyNames() {
    std::vector<std::string> names = ParameterKeyNames();
    for (const Preset& p : Presets()) {
        for (const auto& entry : p.keys) {
            if (FindProfileKeyIn(names, entry.first) == nullptr) names.push_back(entry.first);
        }
    }
    return names;
}

const std::string* FindProfileKey(std::string_view key) {
    static const std::vector<std::string> names = ProfileKeyNames();
    return FindProfileKeyIn(names, key);
}
