// The held-out half of the quality corpus: a second family of drawn form pages,
// made by code of its own (own rasteriser, fonts, pen model and scanner) so that
// what was tuned on the first family can be measured on pages it never saw.
// Layouts: invoices with numeric tables whose figures touch the column rules,
// questionnaires with check boxes ticked past their edges, application forms
// with comb fields and character boxes in handprint, declarations with typed
// fill-ins on underlines (descenders crossing them) and signatures across the
// lines, shipping manifests with leaders and struck-out figures, and pages of
// prose without a single rule. Each layout comes as a black-and-white, a gray,
// a colour and a dropout page (the form printed in a light colour; prose: tinted
// paper instead), at 150 to 300 dpi, turned by up to 3 degrees.
#pragma once

#include <cstdint>
#include <string>

#include "corpus_page.h"
#include "heldout_scan.h"

namespace quality {

enum class HeldoutLayout : int32_t { kInvoice = 0, kQuestionnaire, kApplication, kDeclaration, kManifest, kProse };
constexpr int32_t kHeldoutLayoutCount = 6;
// How a page is scanned: its depth and whether the form is printed in a dropout colour.
enum class HeldoutLook : int32_t { kBlackWhite = 0, kGray = 1, kColour = 2, kDropout = 3 };
constexpr int32_t kHeldoutLookCount = 4;

// Changes whenever the drawing changes; printed in the bench's header.
constexpr int32_t kHeldoutVersion = 1;

struct HeldoutRecipe {
    HeldoutLayout layout = HeldoutLayout::kInvoice;
    HeldoutLook look = HeldoutLook::kGray;
    int32_t dpi = 200;
    double skewDegrees = 0.0;
    uint32_t seed = 1;
    // Sheet size; pages at 300 dpi are A5, the others A4. Layouts draw what fits,
    // so a smaller sheet is a strip of the same form (the tests use one).
    double widthMm = 210, heightMm = 297;
};

struct HeldoutPage {
    // Masks and truth, as the scorers read them. Its `look` is not how the page was
    // scanned: measure the page with `image` (EvaluatePage's overload that takes it),
    // never with RenderPage.
    CorpusPage page;
    CRasterImage image;  // the scanned page
    ScanLook scan;
    std::string group;   // "1 bit", "8 bits", "24 bits" or "dropout"
};

int32_t HeldoutSize();
HeldoutRecipe HeldoutPageRecipe(int32_t index);
// Draws and scans a recipe. With `clean` the scanner adds no lamp, noise,
// compression, specks or holes (for tests of the masks).
HeldoutPage DrawHeldoutPage(const HeldoutRecipe& recipe, bool clean = false);
std::string HeldoutLayoutName(HeldoutLayout layout);
// True when every font file the family draws with can be opened; else `missing` names one.
bool HeldoutFontsPresent(std::string& missing);

}  // namespace quality
