// The preset table. Each preset lists its keys in the order they are documented
// in profiles/<name>.ini, which holds the same keys for hosts of the C boundary.
#include "detect/presets.h"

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
             {"TrimChainEnds", "1"},
             {"GlyphChainSize", "40"},
             {"ShortLineLength", "40"},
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
         }},
    };
    return presets;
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
