// The rows of the key table. They stand in the order of profiles/ocr.ini, which
// is the order of the `ocr` preset, after the detector's own parameters that the
// preset leaves alone; MaxGap, one of those the preset changes, stands at its
// place in the preset. A new key is one row here (at the end, which is its place
// in the preset and profiles/ocr.ini), one field of ProfileSettings, and its use.
#include "settings/key_table.h"

#include <iterator>

namespace {

using S = ProfileSettings;
constexpr const char* P = kProfileSection;
constexpr KeyType kNum = KeyType::kNumber;
constexpr KeyType kSw = KeyType::kSwitch;
constexpr DpiScaling kFixed = DpiScaling::kNone;
constexpr DpiScaling kScaled = DpiScaling::kWithScaleWithDpi;
constexpr KeyStage kDetect = KeyStage::kDetect;
constexpr KeyStage kErase = KeyStage::kErase;
constexpr KeyStage kMatch = KeyStage::kMatch;
constexpr KeyStage kPipeline = KeyStage::kPipeline;
constexpr KeyGroup kOwn = KeyGroup::kDefaults;
constexpr KeyGroup kBeyond = KeyGroup::kBeyond;
constexpr EmptyValue kText = EmptyValue::kZero;
constexpr EmptyValue kInteger = EmptyValue::kDefault;

// name, section, type, min, max, default, ocr preset, follows PageDpi, stage, group, empty value, field, what it does
constexpr ProfileKey kRows[] = {
    {"ValleyGrayDepth", P, kNum, kLeastNumber, kAnyNumber, 30, nullptr, kFixed, kDetect, kOwn, kText,
     &S::valleyGrayDepth, "how far a dark valley must fall below its shoulder, in gray levels, to count as a run"},
    {"MinHorLineLength", P, kNum, kLeastNumber, kAnyNumber, 0, nullptr, kFixed, kDetect, kOwn, kText,
     &S::minHorLineLength, "fixed minimum length of horizontal lines in pixels; 0 estimates it from the page"},
    {"MinVerLineLength", P, kNum, kLeastNumber, kAnyNumber, 0, nullptr, kFixed, kDetect, kOwn, kText,
     &S::minVerLineLength, "fixed minimum length of vertical lines in pixels; 0 estimates it from the page"},
    {"MaxLineWidth", P, kNum, kLeastNumber, kAnyNumber, 14, nullptr, kScaled, kDetect, kOwn, kText,
     &S::maxLineWidth, "largest line thickness in pixels"},
    {"FilterSmallDSCC", P, kSw, 0, 1, 1, nullptr, kFixed, kDetect, kOwn, kText, &S::filterSmallDscc,
     "1 drops small run chains"},
    {"RLS", P, kSw, 0, 1, 1, nullptr, kFixed, kDetect, kOwn, kText, &S::rls,
     "1 bridges short white gaps between black runs"},
    {"HasSlantLine", P, kSw, 0, 1, 0, nullptr, kFixed, kDetect, kOwn, kText, &S::hasSlantLine,
     "1 keeps lines that deviate from the page skew"},
    {"PageDpi", P, kNum, 50, 2400, kReferenceDpi, nullptr, kFixed, kDetect, KeyGroup::kResolution, kText,
     &S::pageDpi, "the page's resolution in dpi, which the lengths follow; missing or outside 50-2400: 300"},
    {"ScaleWithDpi", P, kSw, 0, 1, 0, "1", kFixed, kDetect, kBeyond, kText, &S::scaleWithDpi,
     "MaxLineWidth and the lengths of the keys beyond the defaults follow PageDpi"},
    {"EstimateDpi", P, kSw, 0, 1, 0, "1", kFixed, kPipeline, kBeyond, kText, &S::estimateDpi,
     "a page without a plausible resolution of its own takes the one its letters and paper size show"},
    {"TrimChainEnds", P, kSw, 0, 1, 0, "1", kFixed, kDetect, kBeyond, kText, &S::trimChainEnds,
     "a line ends at its own last run, not in the runs of a line turning off at its corner"},
    {"GlyphChainSize", P, kNum, 0, kAnyNumber, 0, "40", kScaled, kDetect, kBeyond, kText, &S::glyphChainSize,
     "glyph size: chains lying mostly on characters (rows of text, columns of digits) are no lines"},
    {"ShortLineLength", P, kNum, 0, kAnyNumber, 0, "34", kScaled, kDetect, kBeyond, kText, &S::shortLineLength,
     "vertical lines are found from this length on (box sides, comb ticks)"},
    {"AnchorVerLinesBelow", P, kNum, 0, kAnyNumber, 0, "200", kScaled, kDetect, kBeyond, kText,
     &S::anchorVerLinesBelow, "shorter vertical lines must end on horizontal lines at both ends"},
    {"CombTickLength", P, kNum, 0, kAnyNumber, 0, "9", kScaled, kDetect, kBeyond, kText, &S::combTickLength,
     "comb ticks from this length on become vertical lines"},
    {"DottedRules", P, kSw, 0, 1, 0, "1", kFixed, kDetect, kBeyond, kText, &S::dottedRules,
     "the horizontal extractor keeps small chains, so the dots of dotted rules join into lines"},
    {"MaxGap", P, kNum, kLeastNumber, kAnyNumber, 15, "20", kFixed, kDetect, kOwn, kInteger, &S::maxGap,
     "largest gap along a line that is bridged"},
    {"BrokenRuleSpan", P, kNum, 0, kAnyNumber, 0, "400", kScaled, kDetect, kBeyond, kText, &S::brokenRuleSpan,
     "dashed and dotted rules run on through the text on them up to this far without a clear piece"},
    {"AnchorHorLinesBelow", P, kNum, 0, kAnyNumber, 0, "150", kScaled, kDetect, kBeyond, kText,
     &S::anchorHorLinesBelow, "shorter horizontal lines must end on vertical lines (bars of handprinted letters go)"},
    {"BoxPitchBelow", P, kNum, 0, kAnyNumber, 0, "200", kScaled, kDetect, kBeyond, kText, &S::boxPitchBelow,
     "shorter vertical lines off the pitch of their row of character boxes are pen strokes"},
    {"RepairStrokes", P, kSw, 0, 1, 0, "1", kFixed, kErase, kBeyond, kText, &S::repairStrokes,
     "strokes on an erased rule keep their pixels and lose the rule's"},
    {"MinVerEraseSpan", P, kNum, 0, kAnyNumber, 0, "9", DpiScaling::kAlways, kErase, kBeyond, kInteger,
     &S::minVerEraseSpan, "vertical lines are erased from this span in rows on instead of 200"},
    {"HorEraseQuality", P, kNum, 0, 1000, 0, "880", kFixed, kErase, kBeyond, kInteger, &S::horEraseQuality,
     "horizontal lines are erased above this quality in thousandths instead of 0.94"},
    {"ClearBridgedGaps", P, kSw, 0, 1, 0, "1", kFixed, kErase, kBeyond, kText, &S::clearBridgedGaps,
     "the page comes back as binarized less the erased lines: bridged gaps go white again"},
    {"CheckBoxSide", P, kNum, 0, kAnyNumber, 0, "64", kScaled, kDetect, kBeyond, kText, &S::checkBoxSide,
     "the four sides of closed boxes up to this long a side are found as lines"},
    {"ClearFreeBandInk", P, kSw, 0, 1, 0, "1", kFixed, kErase, kBeyond, kText, &S::clearFreeBandInk,
     "ink left in an erased broken rule's band that touches nothing beyond it is cleared"},
    {"DenseStripRuns", P, kNum, 0, kAnyNumber, 0, "100", kFixed, kDetect, kBeyond, kText, &S::denseStripRuns,
     "page guard: strips with more runs than this per 1000 pixels give no lines"},
    {"EraseCheckBoxes", P, kSw, 0, 1, 0, "1", kFixed, kErase, kBeyond, kText, &S::eraseCheckBoxes,
     "the sides of the check boxes found are erased however short"},
    {"MarkedCheckBoxes", P, kSw, 0, 1, 0, "1", kFixed, kDetect, kBeyond, kText, &S::markedCheckBoxes,
     "check boxes that a tick or cross cuts short at the corners are found too"},
    {"CheckBoxWidthFloor", P, kNum, 0, kAnyNumber, 0, "4", kFixed, kDetect, kBeyond, kText,
     &S::checkBoxWidthFloor, "check-box sides up to this many pixels wide at any resolution"},
    {"EraseBoxRowSides", P, kSw, 0, 1, 0, "1", kFixed, kErase, kBeyond, kText, &S::eraseBoxRowSides,
     "sides on the pitch of their row of character boxes are erased without the free-end test"},
    {"EraseCombTicks", P, kSw, 0, 1, 0, "1", kFixed, kErase, kBeyond, kText, &S::eraseCombTicks,
     "the comb ticks found are erased whatever their quality"},
    {"CombPitchCover", P, kSw, 0, 1, 0, "1", kFixed, kDetect, kBeyond, kText, &S::combPitchCover,
     "comb ticks must cover their rule at the comb's own pitch"},
    {"OwnCrossingEnds", P, kSw, 0, 1, 0, "0", kFixed, kErase, kBeyond, kText, &S::ownCrossingEnds,
     "a rule's end is cut back only to its own crossings (listed off in the preset)"},
    {"PageSkewFallback", P, kSw, 0, 1, 0, "1", kFixed, kDetect, kBeyond, kText, &S::pageSkewFallback,
     "a page without long clean lines takes its skew from its clean lines of any length"},
    {"ShortLineWidthRatio", P, kNum, 0, kAnyNumber, 0, "7", kFixed, kDetect, kBeyond, kText,
     &S::shortLineWidthRatio, "vertical lines need only be this many times as long as wide (10 without it)"},
    {"ShortSingleChains", P, kSw, 0, 1, 0, "1", kFixed, kDetect, kBeyond, kText, &S::shortSingleChains,
     "a lone vertical chain makes a line from ShortLineLength on, also below 30 pixels"},
    {"BoxPitchDrift", P, kSw, 0, 1, 0, "1", kFixed, kDetect, kBeyond, kText, &S::boxPitchDrift,
     "the pitch of a row of character boxes is followed from side to side"},
    {"AlignByVote", P, kSw, 0, 1, 0, "1", kFixed, kMatch, kBeyond, kText, &S::alignByVote,
     "templates are aligned on the page by the offset their lines vote for"},
    {"AlignRefine", P, kSw, 0, 1, 0, "1", kFixed, kMatch, kBeyond, kText, &S::alignRefine,
     "with AlignByVote, the voted offset is refined by least squares to a scale, turn and shift over its pairs"},
    {"GlyphStackLines", P, kSw, 0, 1, 0, "1", kFixed, kDetect, kBeyond, kText, &S::glyphStackLines,
     "a broken vertical line made of the stems of characters stacked beside a rule is no line"},
    {"OffToneInkMargin", P, kNum, 0, 255, 0, "30", kFixed, kErase, kBeyond, kText, &S::offToneInkMargin,
     "on gray and colour pages, cleared pixels this much darker than the rule's ink around them come back"},
    {"BoxGroupCells", P, kNum, 0, kAnyNumber, 0, "8", kFixed, kDetect, kBeyond, kText, &S::boxGroupCells,
     "with CheckBoxSide, groups of 2 to this many adjacent boxes have their sides found as lines"},
    {"FrameSideHeight", P, kNum, 0, kAnyNumber, 0, "160", kScaled, kDetect, kBeyond, kText, &S::frameSideHeight,
     "the ends of framed fields up to this tall are found as lines between the frame's rows"},
    {"StrokeEndDepth", P, kNum, 0, 100, 0, "100", kFixed, kErase, kBeyond, kText, &S::strokeEndDepth,
     "with RepairStrokes, on pages without tones, a stroke ending on a rule keeps this percent of the band under it (half without)"},
    {"SlantedCornerStrokes", P, kSw, 0, 1, 0, "1", kFixed, kErase, kBeyond, kText, &S::slantedCornerStrokes,
     "with RepairStrokes, a slanted stroke ending on a horizontal rule at its very end (a box corner) keeps its end"},
    {"BarsAlongRules", P, kSw, 0, 1, 0, "1", kFixed, kErase, kBeyond, kText, &S::barsAlongRules,
     "with RepairStrokes, the bar of a letter lying along a rule in its band (a 7 or an E on a box top) keeps its cells"},
    {"MatchAgreement", P, kNum, 0, 1000, 0, "440", kFixed, kMatch, kBeyond, kText, &S::matchAgreement,
     "a page is a match only when its registered lines and the best template's cover each other to this per mille"},
    // New keys: one row here.
};

// Every field of the record has its row (the rows' fields differ: a test checks it).
static_assert(std::size(kRows) * sizeof(int32_t) == sizeof(ProfileSettings),
              "one row of the key table per field of ProfileSettings");

}  // namespace

KeyRows ProfileKeys() { return KeyRows{kRows, std::size(kRows)}; }

const ProfileKey* FindKey(std::string_view name) {
    for (const ProfileKey& k : kRows) {
        if (SameProfileName(k.name, name)) return &k;
    }
    return nullptr;
}

const ProfileKey& KeyOf(int32_t ProfileSettings::*field) {
    for (const ProfileKey& k : kRows) {
        if (k.field == field) return k;
    }
    return kRows[0];  // unreachable: every field has its row
}

int32_t KeyValue(const ProfileKey& key, std::string_view text) {
    if (key.type == KeyType::kSwitch) return ParseSwitchValue(text);
    const int32_t v = ParseNumberValue(text);
    return v >= key.min && v <= key.max ? v : key.defaultValue;
}
