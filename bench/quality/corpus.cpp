// The corpus pages: each layout stacks sections (title, table, character boxes,
// comb fields, underlined fields, check boxes, separators, paragraphs, columns of
// figures) from the top of the page while they fit. Sizes are given in 300-dpi
// pixels and scaled to the page's resolution; fonts are 8 to 14 point.
#include "corpus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pen_strokes.h"

namespace quality {

namespace {

// Draws synthetic form pages from a recipe of layout, resolution, depth, skew and seed. DrawPage
// creates one Rng and passes it with the page builder through the section functions; a section
// draws from a given y downwards and returns the y where the next may start. The same random
// sequence feeds sizes, contents and, at the end, the look of the raster, so adding, removing or
// moving a draw changes what follows on that page. Rules are handed over with a kind and a role,
// the categories the report counts by. Finish comes last, once all sections are in the builder.
constexpr int32_t kSans = 0, kSerif = 1, kMono = 2, kSansBold = 3;

const std::vector<std::string> kLabels = {
    "Name", "Surname", "Address", "Street", "City", "Postcode", "Telephone", "Email", "Date of birth",
    "Account number", "Policy number", "Occupation", "Employer", "Signature", "Reference", "Amount paid",
    "Nationality", "Country of residence", "Emergency contact", "Registration", "Vehicle make", "Company"};
const std::vector<std::string> kFirst = {"Maria", "James", "Priya", "Jorge", "Aylin", "Tomas", "Grace",
                                         "Yusuf", "Nadia", "Peter", "Agnes", "Quentin", "Wendy", "Hugo"};
const std::vector<std::string> kLast = {"Oakwood", "Quigley", "Fairbanks", "Pengelly", "Hughes", "Lyngby",
                                        "Gupta", "Morrow", "Sydney", "Ashby", "Ugly", "Kingsbury", "Applegate",
                                        "Yardley", "Jennings", "Popplewell"};
const std::vector<std::string> kWords = {
    "removed", "approximate", "Based upon", "Hydrogen Sulfide", "Sulfur Dioxide", "Methyl Chloride",
    "quarterly", "shipping", "typical", "energy", "sampling", "deposit", "yearly", "pending", "supply",
    "equipment", "policy", "greying", "property", "gypsum", "copying", "apply", "jointly", "weekly",
    "Ammonia", "Benzene", "Toluene", "Ethylene", "Propane", "Carbon monoxide", "Lead", "Mercury",
    "Hedgerow Lane", "Maple Grove", "Quayside", "Kippax", "Ripley", "Glossop", "Pynchon Way"};
const std::vector<std::string> kTitles = {
    "Application for a Parking Permit", "Quarterly Emission Report", "Customer Registration Form",
    "Equipment Loan Agreement", "Supply Order and Delivery Note", "Survey of Property Repairs",
    "Employee Expense Claim", "Notice of Change of Address"};
const std::vector<std::string> kSentences = {
    "Please complete every section in block capitals and return the form by post.",
    "Applications received after the closing date may not be processed this year.",
    "Keep a copy of this page for your records and quote your reference number.",
    "Typical yearly figures are given for guidance only and may vary by supply.",
    "Sampling was carried out jointly by the operator and the regulatory agency.",
    "Figures marked approximate were derived from flow rates, not from metering.",
    "Equipment must be returned in good order; any damage is charged to the applicant.",
    "Payment by cheque or card is accepted; please do not send cash through the post."};

// The list must not be empty, since its size is the divisor. The result refers into the list and
// stays valid as long as the list does.
template <class T>
const T& Pick(Rng& rng, const std::vector<T>& v) {
    return v[rng.Next() % v.size()];
}

// Built as text and not as a number, so leading zeros survive and the length is exactly n.
std::string Digits(Rng& rng, int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; ++i) s += static_cast<char>('0' + rng.Range(0, 9));
    return s;
}

std::string Amount(Rng& rng) {
    const int32_t whole = rng.Range(1, 99999);
    std::string s = std::to_string(whole);
    // One comma is enough because the whole part stays below a million: 1234 becomes "1,234",
    // 99999 becomes "99,999" and 999 is left alone. A larger range would need a second comma.
    if (whole >= 1000) s.insert(s.size() - 3, ",");
    return s + "." + Digits(rng, 2);
}

// A short field value: a name, a phone number, a date, an amount or words.
std::string Value(Rng& rng) {
    switch (rng.Range(0, 5)) {
        case 0: return Pick(rng, kFirst) + " " + Pick(rng, kLast);
        case 1: return "555-0" + Digits(rng, 3);
        // The day stops at 28, so it exists in any month, and the fixed zero before a one-digit
        // month keeps the date at ten characters, as in 14/03/2007.
        case 2: return std::to_string(rng.Range(10, 28)) + "/0" + std::to_string(rng.Range(1, 9)) + "/20" + Digits(rng, 2);
        case 3: return Amount(rng);
        case 4: return Pick(rng, kWords);
        default: return Pick(rng, kLast) + " " + Digits(rng, 2);
    }
}

// Em size in pixels of a font of `points` at the page's resolution.
int32_t Em(const CPageBuilder& b, double points) { return std::max(8, static_cast<int32_t>(std::lround(points * b.Scale() * 300.0 / 72.0))); }

// The horizontal limits of the sections. They are already in page pixels, so they must not go
// through Px again.
struct Frame {
    int32_t left, right;  // page pixels
};

int32_t RuleWidth(CPageBuilder& b, Rng& rng) { return b.Px(rng.Range(1, 4)); }

// Text takes a baseline, so the em is added to y to put the line below the section's top; the
// other sections place their text by baseline too.
int32_t Title(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y) {
    const int32_t em = Em(b, rng.Range(13, 15));
    b.Text(Pick(rng, kTitles), f.left, y + em, em, rng.Chance(0.5) ? kSansBold : 4);
    return y + em + b.Px(50);
}

// A ruled table: a bold header row, printed values, handwritten entries, text
// sitting on or overflowing its rules, and pen strokes crossing them.
int32_t Table(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y, int32_t rows, int32_t cols, bool dashedInner) {
    // Row height, rule width and type size are drawn once per table, so its rows and rules match.
    const int32_t rowH = b.Px(rng.Range(85, 105));
    const int32_t w = RuleWidth(b, rng);
    // Half of the tables get inner rules thinner than the edges, but never below one pixel.
    const int32_t inner = rng.Chance(0.5) ? w : std::max(1, w - b.Px(1));
    const int32_t em = Em(b, rng.Range(9, 11));
    std::vector<int32_t> xs = {f.left};
    // Multiplying before dividing keeps rounding from adding up across columns: a width of 2000 in
    // 3 columns gives 666 and 1333. The shift then makes the columns uneven, while the outer two
    // positions stay on the frame.
    for (int32_t c = 1; c < cols; ++c) xs.push_back(f.left + (f.right - f.left) * c / cols + b.Px(rng.Range(-60, 60)));
    xs.push_back(f.right);
    const int32_t bottom = y + rows * rowH;
    for (int32_t r = 0; r <= rows; ++r) {
        // The rule under the header row counts as an edge, so it stays solid and at full width
        // even when the inner rules are dashed.
        const bool edge = r == 0 || r == rows || r == 1;
        const RuleKind kind = dashedInner && !edge ? RuleKind::kDashed : RuleKind::kSolid;
        b.Rule(f.left, y + r * rowH, f.right, y + r * rowH, edge ? w : inner, kind, RuleRole::kTable, b.Px(24), b.Px(12));
    }
    for (size_t c = 0; c < xs.size(); ++c) {
        const bool edge = c == 0 || c + 1 == xs.size();
        // Runs to bottom + w - 1, the last of w pixel rows counted from bottom, so the corners
        // with the lowest rule are closed.
        b.Rule(xs[c], y, xs[c], bottom + w - 1, edge ? w : inner, RuleKind::kSolid, RuleRole::kTable);
    }
    const double pen = std::max(2.0, 3.5 * b.Scale());
    // Cells left empty because a value from the row above hangs into them.
    std::vector<bool> taken(static_cast<size_t>(rows + 1) * cols, false);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t top = y + r * rowH;
        for (int32_t c = 0; c < cols; ++c) {
            // Rows are filled from top to bottom, so the mark was set while the row above was
            // drawn.
            if (taken[static_cast<size_t>(r) * cols + c]) continue;
            const int32_t x = xs[c] + b.Px(18);
            const int32_t cellW = xs[c + 1] - xs[c];
            // A third of an em below the middle of the row: the letters rise from the baseline, so
            // this centres them by eye.
            const int32_t mid = top + rowH / 2 + em / 3;
            if (r == 0) {
                b.Text(Pick(rng, kWords), x, mid, em, kSansBold);
                continue;
            }
            // Some outcomes leave the cell empty: 10, and also 5 in the last column, 8 in a narrow
            // cell and 9 in the last row, where the condition beside the number fails.
            const int32_t what = rng.Range(0, 10);
            if (what <= 3) {
                b.Text(Value(rng), x, mid, em, rng.Chance(0.7) ? kSans : kSerif);
            } else if (what == 4) {
                // Sits on the rule below: descenders cross it.
                const std::string s = Pick(rng, kWords);
                b.Text(s, x, top + rowH - b.Px(1), em, kSans);
            } else if (what == 5 && c + 1 < cols) {
                // Overflows the cell: the column rule runs through the value.
                const std::string s = Value(rng) + " " + Pick(rng, kWords);
                const int32_t tw = b.MeasureText(s, em, kSans);
                // Centred on the column rule: with the rule at 1000 and a text 400 wide it starts
                // at 800 and ends near 1200.
                b.Text(s, xs[c + 1] - tw / 2, mid, em, kSans);
                // Skips the next cell as well, because the right half of this value lies in it.
                ++c;
            } else if (what == 6) {
                // Handwriting that runs down through the rule below.
                const double xh = rowH * 0.35;
                // The baseline is 0.3 of the letter height above the rule below: for a row of 100
                // the height is 35 and the baseline 10.5 above, so deeper strokes reach across.
                CursiveWord(b, rng, x, top + rowH - xh * 0.3, xh, rng.Range(3, 6), pen);
            } else if (what == 7) {
                // Handwritten figures with long straight strokes across the rules.
                double hx = x;
                // The bound is drawn anew before each pass. Moving it out of the loop would change
                // both the spread of stroke counts and all later draws.
                for (int32_t k = 0; k < rng.Range(2, 4); ++k) {
                    const double len = b.Px(rng.Range(60, 100));
                    const double x0 = hx + rng.Between(-3, 3) * b.Scale(), y0 = top + rowH * rng.Between(0.25, 0.45);
                    // The stroke starts 0.25 to 0.45 of the row down and is 60 to 100 units long
                    // in rows of 85 to 105, so many of these strokes pass the rule below.
                    b.Pen({{x0, y0}, {x0 + rng.Between(-6, 6) * b.Scale(), y0 + len}}, pen);
                    hx += b.Px(45);
                }
            } else if (what == 8 && cellW > b.Px(300)) {
                b.Text(Value(rng), x, mid, em, kMono);
            } else if (what == 9 && r + 1 < rows) {
                // Set too low: the rule below runs through the upper half of the letters.
                b.Text(Value(rng), x, top + rowH + em * 3 / 10, em, rng.Chance(0.5) ? kSans : kSerif);
                // Reserves the cell below, where the lower part of the letters hangs. The test for
                // r + 1 above keeps this within the table's rows.
                taken[static_cast<size_t>(r + 1) * cols + c] = true;
            }
        }
    }
    return bottom + b.Px(60);
}

// A label and a row of adjacent character boxes with one handprinted character
// in most of them; some characters spill over the box sides.
int32_t CharBoxes(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y) {
    const int32_t em = Em(b, rng.Range(9, 11));
    const int32_t boxW = b.Px(rng.Range(55, 72)), boxH = b.Px(rng.Range(70, 88));
    const int32_t w = b.Px(rng.Range(2, 3));
    const std::string label = Pick(rng, kLabels);
    const int32_t labelEnd = b.Text(label, f.left, y + boxH / 2 + em / 3, em, kSans);
    // Boxes start at a common offset of 420 so that fields line up down the page; a label that is
    // too long pushes them right.
    const int32_t x0 = std::max(labelEnd + b.Px(30), f.left + b.Px(420));
    // The division rounds down, so whole boxes fit the frame: 1000 pixels left with boxes of 60
    // allow 16, even if 24 were drawn.
    const int32_t count = std::min(rng.Range(10, 24), (f.right - x0) / boxW);
    const int32_t x1 = x0 + count * boxW;
    b.Rule(x0, y, x1 + w - 1, y, w, RuleKind::kSolid, RuleRole::kBoxSide);
    b.Rule(x0, y + boxH, x1 + w - 1, y + boxH, w, RuleKind::kSolid, RuleRole::kBoxSide);
    // Neighbours share a side, so count boxes need count + 1 vertical rules. Each runs through the
    // full thickness of the bottom rule to close the corner.
    for (int32_t i = 0; i <= count; ++i) b.Rule(x0 + i * boxW, y, x0 + i * boxW, y + boxH + w - 1, w, RuleKind::kSolid, RuleRole::kBoxSide);
    const double pen = std::max(2.0, 3.5 * b.Scale());
    // The filled boxes are the leftmost ones, as when an entry is shorter than its field; at least
    // half are used.
    const int32_t filled = rng.Range(count / 2, count);
    for (int32_t i = 0; i < filled; ++i) {
        const double bx = x0 + i * boxW + w, by = y + w;
        // About a quarter of the characters get a positive spill and reach over the box sides; the
        // others get a negative one and keep inside.
        const double spill = rng.Chance(0.25) ? rng.Between(0.05, 0.2) : -rng.Between(0.12, 0.22);
        BlockChar(b, rng, bx, by, bx + boxW - w, by + boxH - w, pen, spill);
    }
    return y + boxH + b.Px(70);
}

// Date boxes: groups of two, two and four adjacent boxes with gaps between.
int32_t DateBoxes(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y) {
    const int32_t em = Em(b, 10);
    const int32_t boxW = b.Px(58), boxH = b.Px(72), w = b.Px(2);
    int32_t x = b.Text("Date", f.left, y + boxH / 2 + em / 3, em, kSans) + b.Px(60);
    const double pen = std::max(2.0, 3.5 * b.Scale());
    for (int32_t g : {2, 2, 4}) {
        b.Rule(x, y, x + g * boxW + w - 1, y, w, RuleKind::kSolid, RuleRole::kBoxSide);
        b.Rule(x, y + boxH, x + g * boxW + w - 1, y + boxH, w, RuleKind::kSolid, RuleRole::kBoxSide);
        // A group has its own closing side, so g boxes take g + 1 rules and the gap after it stays
        // free of ink.
        for (int32_t i = 0; i <= g; ++i) b.Rule(x + i * boxW, y, x + i * boxW, y + boxH + w - 1, w, RuleKind::kSolid, RuleRole::kBoxSide);
        for (int32_t i = 0; i < g; ++i)
            BlockChar(b, rng, x + i * boxW + w, y + w, x + (i + 1) * boxW, y + boxH, pen, -0.15);
        // The gap is added to the group's width, so the next group does not share a side with this
        // one.
        x += g * boxW + b.Px(50);
    }
    return y + boxH + b.Px(70);
}

// A comb field: a baseline with short ticks between the characters.
// How a comb field looks: ranges at 300 dpi of the label's size, the cells,
// ticks, characters and rule width, where the comb starts, how many cells, the
// pen, the share of empty cells, whether characters vary (some spill past
// their cell, some reach below the baseline), and the room left under it.
struct CombLook {
    int32_t emLo, emHi, cellLo, cellHi, tickLo, tickHi, charLo, charHi, widthLo, widthHi;
    int32_t startAt, countLo, countHi;
    double penScale, emptyShare;
    bool varied;
    int32_t below;
};

int32_t CombField(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y, const CombLook& k) {
    const int32_t em = Em(b, rng.Range(k.emLo, k.emHi));
    const int32_t cellW = b.Px(rng.Range(k.cellLo, k.cellHi)), tickH = b.Px(rng.Range(k.tickLo, k.tickHi)),
                  charH = b.Px(rng.Range(k.charLo, k.charHi));
    const int32_t w = b.Px(rng.Range(k.widthLo, k.widthHi));
    const int32_t base = y + charH;
    const int32_t labelEnd = b.Text(Pick(rng, kLabels), f.left, base, em, kSans);
    const int32_t x0 = std::max(labelEnd + b.Px(30), f.left + b.Px(k.startAt));
    const int32_t count = std::min(rng.Range(k.countLo, k.countHi), (f.right - x0) / cellW);
    b.Rule(x0, base, x0 + count * cellW + w - 1, base, w, RuleKind::kSolid, RuleRole::kUnderline);
    for (int32_t i = 0; i <= count; ++i) b.Rule(x0 + i * cellW, base - tickH, x0 + i * cellW, base - 1, w, RuleKind::kSolid, RuleRole::kCombTick);
    const double pen = std::max(2.0, k.penScale * b.Scale());
    for (int32_t i = 0; i < count; ++i) {
        if (rng.Chance(k.emptyShare)) continue;
        const double bx = x0 + i * cellW + w;
        if (k.varied) {
            const double spill = rng.Chance(0.3) ? 0.1 : -0.15;
            BlockChar(b, rng, bx, base - charH, bx + cellW - w, base + (rng.Chance(0.3) ? b.Px(6) : -b.Px(4)), pen, spill);
        } else {
            BlockChar(b, rng, bx, base - charH, bx + cellW - w, base - b.Px(4), pen, -0.15);
        }
    }
    return base + b.Px(k.below);
}

int32_t Comb(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y) {
    return CombField(b, rng, f, y, {9, 11, 55, 70, 18, 34, 55, 70, 2, 3, 420, 10, 26, 3.5, 0.2, true, 80});
}

// A label with a fill-in line (solid, dashed or dotted) carrying handwriting
// whose loops cross it, or a typed value sitting on it.
int32_t Field(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y, RuleKind kind) {
    const int32_t em = Em(b, rng.Range(9, 11));
    const int32_t base = y + b.Px(75);
    const int32_t labelEnd = b.Text(Pick(rng, kLabels) + ":", f.left, base, em, kSans);
    const int32_t x0 = labelEnd + b.Px(20);
    const int32_t x1 = std::min(f.right, x0 + b.Px(rng.Range(700, 1500)));
    const int32_t w = kind == RuleKind::kDotted ? b.Px(rng.Range(2, 4), 2) : b.Px(rng.Range(1, 3));
    const int32_t on = kind == RuleKind::kDotted ? w : b.Px(rng.Range(14, 30));
    // For dots the on length equals the rule width, which makes them as long as they are thick,
    // and the gap is wider than the dot: w = 3 with 5 added gives 3 on and 8 off.
    const int32_t off = kind == RuleKind::kDotted ? w + b.Px(rng.Range(3, 8)) : b.Px(rng.Range(8, 14));
    // The role follows the kind: a dashed or dotted fill-in line counts as a separator in the
    // report, a solid one as an underline.
    b.Rule(x0, base + b.Px(4), x1, base + b.Px(4), w, kind, kind == RuleKind::kSolid ? RuleRole::kUnderline : RuleRole::kSeparator, on, off);
    if (rng.Chance(0.5)) {
        const double xh = b.Px(rng.Range(24, 34)), pen = std::max(2.0, 3.5 * b.Scale());
        // Half the writers keep above the line, half write on it: the bottoms of their
        // letters and the joins between them lie along the rule.
        const double on = rng.Chance(0.5) ? b.Px(4) + w / 2.0 : 0.0;
        double x = x0 + b.Px(30);
        // The bound is redrawn on each pass. A word may start only while more than six letter
        // heights remain before the line's end, and the next one begins a letter height after the
        // returned x.
        for (int32_t k = 0; k < rng.Range(1, 3) && x < x1 - 6 * xh; ++k) x = CursiveWord(b, rng, x, base + on, xh, rng.Range(3, 6), pen) + xh;
    } else {
        // The text's baseline is the y of the rule itself, so descenders run through it.
        b.Text(Value(rng) + " " + Pick(rng, kWords), x0 + b.Px(30), base + b.Px(4), em, rng.Chance(0.5) ? kSans : kSerif);
    }
    return base + b.Px(40);
}

// A row of check boxes with labels; some are ticked or crossed through their sides.
int32_t CheckBoxes(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y) {
    const int32_t em = Em(b, rng.Range(9, 11));
    const int32_t side = b.Px(rng.Range(36, 46)), w = b.Px(rng.Range(2, 3));
    const double pen = std::max(2.0, 3.5 * b.Scale());
    int32_t x = f.left;
    for (int32_t k = 0; k < rng.Range(3, 5); ++k) {
        // Keeps 400 units free for the label, whose width is not measured beforehand. A row may
        // therefore end with fewer boxes than drawn for.
        if (x + side + b.Px(400) > f.right) break;
        b.Box(x, y, x + side, y + side, w, RuleRole::kCheckSide);
        const int32_t mark = rng.Range(0, 2);
        if (mark == 1) {
            // The factors outside 0 to 1 carry the strokes through the sides: with a side of 40
            // the first runs from 6 left of and 4 above the box to 6 right of and 4 below it.
            b.Pen({{x - side * 0.15, y - side * 0.1}, {x + side * 1.15, y + side * 1.1}}, pen);
            b.Pen({{x + side * 1.1, y - side * 0.15}, {x - side * 0.1, y + side * 1.15}}, pen);
        } else if (mark == 2) {
            // The tick starts and turns inside the box and leaves past the upper right corner.
            b.Pen({{x + side * 0.1, y + side * 0.5}, {x + side * 0.4, y + side * 0.95}, {x + side * 1.3, y - side * 0.4}}, pen);
        }
        // The next box is placed from the end of this label, so labels of different lengths do not
        // collide.
        x = b.Text(Pick(rng, kWords), x + side + b.Px(20), y + side / 2 + em / 3, em, kSans) + b.Px(90);
    }
    return y + side + b.Px(70);
}

// A dashed or dotted separator across the frame.
int32_t Separator(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y, RuleKind kind) {
    const int32_t w = kind == RuleKind::kDotted ? b.Px(rng.Range(2, 4), 2) : b.Px(rng.Range(1, 3));
    const int32_t on = kind == RuleKind::kDotted ? w : b.Px(rng.Range(16, 40));
    const int32_t off = kind == RuleKind::kDotted ? w + b.Px(rng.Range(3, 8)) : b.Px(rng.Range(8, 16));
    b.Rule(f.left, y, f.right, y, w, kind, RuleRole::kSeparator, on, off);
    return y + b.Px(50);
}

// Lines of printed prose, without rules.
int32_t Paragraph(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y, int32_t lines) {
    const int32_t em = Em(b, rng.Range(8, 11));
    const int32_t font = rng.Chance(0.5) ? kSerif : kSans;
    for (int32_t i = 0; i < lines; ++i) {
        // Advances first because y is used as the baseline; 1.3 em of line spacing gives 54 pixels
        // for an em of 42.
        y += em * 13 / 10;
        b.Text(Pick(rng, kSentences), f.left, y, em, font);
    }
    return y + b.Px(50);
}

// Columns of right-aligned figures without rules, and a vertical dashed rule
// between two of them.
int32_t Figures(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y, int32_t rows) {
    const int32_t em = Em(b, rng.Range(9, 11));
    const int32_t colW = (f.right - f.left) / 4;
    const int32_t lineH = em * 14 / 10;
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t base = y + (r + 1) * lineH;
        b.Text(Pick(rng, kWords), f.left, base, em, kSans);
        for (int32_t c = 1; c < 4; ++c) {
            const std::string s = Amount(rng);
            // Right-aligned by subtracting the measured width: with columns of 545, column 1 ends
            // at 1090 - 40 = 1050 from the left, so a text of 200 starts at 850. Two decimals in a
            // monospaced font line up the points.
            b.Text(s, f.left + (c + 1) * colW - b.Px(40) - b.MeasureText(s, em, kMono), base, em, kMono);
        }
    }
    const int32_t w = b.Px(rng.Range(1, 2));
    b.Rule(f.left + colW + b.Px(10), y + b.Px(10), f.left + colW + b.Px(10), y + rows * lineH + b.Px(20), w,
           rng.Chance(0.5) ? RuleKind::kDashed : RuleKind::kDotted, RuleRole::kSeparator, b.Px(20), b.Px(10));
    return y + rows * lineH + b.Px(70);
}

// A row of small character boxes (3 to 5 mm, sides of 1 to 3 px at 300 dpi),
// adjacent or in groups with gaps, with handprint in most of them.
int32_t SmallCharBoxes(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y) {
    const int32_t em = Em(b, rng.Range(8, 10));
    const int32_t boxW = b.Px(rng.Range(36, 56)), boxH = b.Px(rng.Range(42, 66));
    const int32_t w = b.Px(rng.Range(1, 3));
    const int32_t group = rng.Chance(0.5) ? 0 : rng.Range(2, 4);
    const int32_t labelEnd = b.Text(Pick(rng, kLabels), f.left, y + boxH / 2 + em / 3, em, kSans);
    int32_t x = std::max(labelEnd + b.Px(30), f.left + b.Px(380));
    const double pen = std::max(2.0, 3.0 * b.Scale());
    int32_t left = rng.Range(8, 26);
    while (left > 0 && x + 2 * boxW < f.right) {
        const int32_t count = std::min({group == 0 ? left : group, left, (f.right - x) / boxW});
        if (count <= 0) break;
        const int32_t x1 = x + count * boxW;
        b.Rule(x, y, x1 + w - 1, y, w, RuleKind::kSolid, RuleRole::kBoxSide);
        b.Rule(x, y + boxH, x1 + w - 1, y + boxH, w, RuleKind::kSolid, RuleRole::kBoxSide);
        for (int32_t i = 0; i <= count; ++i) b.Rule(x + i * boxW, y, x + i * boxW, y + boxH + w - 1, w, RuleKind::kSolid, RuleRole::kBoxSide);
        for (int32_t i = 0; i < count; ++i) {
            if (rng.Chance(0.25)) continue;
            const double bx = x + i * boxW + w, by = y + w;
            const double spill = rng.Chance(0.2) ? rng.Between(0.05, 0.15) : -rng.Between(0.12, 0.22);
            BlockChar(b, rng, bx, by, bx + boxW - w, by + boxH - w, pen, spill);
        }
        left -= count;
        x = x1 + (group == 0 ? 0 : b.Px(rng.Range(30, 60)));
    }
    return y + boxH + b.Px(60);
}

// A comb with short ticks (10 to 20 px at 300 dpi) and narrow cells.
int32_t ShortComb(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y) {
    return CombField(b, rng, f, y, {8, 10, 40, 56, 10, 20, 45, 60, 1, 3, 380, 8, 24, 3.0, 0.25, false, 70});
}

// Check boxes from 24 to 60 px at 300 dpi with thin or thick sides, some ticked.
int32_t MixedCheckBoxes(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y) {
    const int32_t em = Em(b, rng.Range(8, 10));
    const int32_t side = b.Px(rng.Range(24, 60)), w = b.Px(rng.Range(1, 3));
    const double pen = std::max(2.0, 3.0 * b.Scale());
    int32_t x = f.left;
    for (int32_t k = 0; k < rng.Range(3, 6); ++k) {
        if (x + side + b.Px(350) > f.right) break;
        b.Box(x, y, x + side, y + side, w, RuleRole::kCheckSide);
        if (rng.Chance(0.4)) b.Pen({{x + side * 0.15, y + side * 0.5}, {x + side * 0.4, y + side * 0.85}, {x + side * 0.9, y + side * 0.1}}, pen);
        x = b.Text(Pick(rng, kWords), x + side + b.Px(20), y + side / 2 + em / 3, em, kSans) + b.Px(70);
    }
    return y + side + b.Px(60);
}

// A row of separate character boxes (gaps between them) with a handprinted
// character in most, some touching or crossing the sides.
int32_t SeparateBoxes(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y) {
    const int32_t em = Em(b, rng.Range(8, 10));
    const int32_t side = b.Px(rng.Range(40, 64)), gap = b.Px(rng.Range(8, 24)), w = b.Px(rng.Range(1, 3));
    const int32_t labelEnd = b.Text(Pick(rng, kLabels), f.left, y + side / 2 + em / 3, em, kSans);
    int32_t x = std::max(labelEnd + b.Px(30), f.left + b.Px(380));
    const double pen = std::max(2.0, 3.0 * b.Scale());
    for (int32_t k = rng.Range(6, 16); k > 0 && x + side < f.right; --k) {
        b.Box(x, y, x + side, y + side, w, RuleRole::kBoxSide);
        if (rng.Chance(0.75)) {
            const double spill = rng.Chance(0.3) ? rng.Between(0.0, 0.12) : -rng.Between(0.1, 0.2);
            BlockChar(b, rng, x + w, y + w, x + side - w, y + side - w, pen, spill);
        }
        x += side + gap;
    }
    return y + side + b.Px(60);
}

// A framed field: a rectangle 45 to 90 px tall around a typed or handwritten
// value, the label above it.
int32_t FramedField(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y) {
    const int32_t em = Em(b, rng.Range(8, 10));
    const int32_t h = b.Px(rng.Range(45, 90)), w = b.Px(rng.Range(1, 3));
    const int32_t x0 = f.left, x1 = std::min(f.right, x0 + b.Px(rng.Range(500, 1600)));
    b.Text(Pick(rng, kLabels), x0, y + em, em, kSans);
    const int32_t top = y + em + b.Px(12);
    b.Box(x0, top, x1, top + h, w, RuleRole::kBoxSide);
    const int32_t base = top + h - std::max(2, h / 4);
    if (rng.Chance(0.5)) {
        // Typed close to the frame's left side, descenders near the bottom.
        b.Text(Value(rng) + " " + Pick(rng, kWords), x0 + b.Px(rng.Range(4, 14)), base, Em(b, rng.Range(9, 11)), kSans);
    } else {
        const double xh = std::max(6.0, h * 0.35), pen = std::max(2.0, 3.0 * b.Scale());
        CursiveWord(b, rng, x0 + b.Px(10), base, xh, rng.Range(3, 6), pen);
    }
    return top + h + b.Px(50);
}

// Lines of a price list: a word, a dotted leader, a figure.
int32_t Leaders(CPageBuilder& b, Rng& rng, const Frame& f, int32_t y, int32_t rows) {
    const int32_t em = Em(b, rng.Range(8, 10));
    const int32_t lineH = em * 15 / 10;
    const int32_t w = b.Px(rng.Range(2, 4), 2);
    const int32_t off = w + b.Px(rng.Range(4, 8));
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t base = y + (r + 1) * lineH;
        const int32_t end = b.Text(Pick(rng, kWords), f.left, base, em, kSans) + b.Px(12);
        const std::string s = Amount(rng);
        const int32_t start = f.left + (f.right - f.left) * 2 / 3 - b.MeasureText(s, em, kSans);
        b.Text(s, start, base, em, kSans);
        b.Rule(end, base - w / 2, start - b.Px(12), base - w / 2, w, RuleKind::kDotted, RuleRole::kSeparator, w, off);
    }
    return y + rows * lineH + b.Px(60);
}

}  // namespace

std::string LayoutName(Layout layout) {
    switch (layout) {
        case Layout::kTable: return "table";
        case Layout::kHandprint: return "handprint";
        case Layout::kFields: return "fields";
        case Layout::kStatement: return "statement";
        case Layout::kSmallBoxes: return "smallboxes";
    }
    return "page";
}

// 36 pages of the four first layouts, then 18 of small and separate character
// boxes, framed fields, short combs, check boxes and dotted leaders: every
// resolution with every depth, twice.
int32_t CorpusSize() { return 54; }

PageRecipe CorpusRecipe(int32_t index) {
    static const int32_t kDpi[3] = {150, 200, 300};
    static const int32_t kBits[3] = {1, 8, 24};
    static const double kSkew[9] = {0.0, 0.6, -1.2, 2.0, -3.0, 0.3, 3.0, -0.5, 1.4};
    PageRecipe r;
    if (index >= 36) {
        const int32_t k = index - 36;
        r.layout = Layout::kSmallBoxes;
        r.dpi = kDpi[k % 3];
        r.bits = kBits[(k / 3 + k) % 3];
        r.skewDegrees = kSkew[(k * 4 + 1) % 9];
        r.seed = 5000u + static_cast<uint32_t>(k) * 6151u;
        return r;
    }
    r.layout = static_cast<Layout>(index % kLayoutCount);
    const int32_t k = index / kLayoutCount;  // 0..8: every resolution with every depth
    r.dpi = kDpi[k % 3];
    r.bits = kBits[(k / 3 + k) % 3];
    r.skewDegrees = kSkew[(index * 5) % 9];
    r.seed = 1000u + static_cast<uint32_t>(index) * 7919u;
    return r;
}

CorpusPage DrawPage(const PageRecipe& recipe) {
    Rng rng(recipe.seed);
    char skew[32];
    std::snprintf(skew, sizeof skew, "%+.1f", recipe.skewDegrees);
    const std::string name = LayoutName(recipe.layout) + "-" + std::to_string(recipe.dpi) + "dpi-" +
                             std::to_string(recipe.bits) + "bit-" + skew + "deg-" + std::to_string(recipe.seed % 1000);
    CPageBuilder b(name, recipe.dpi, recipe.width300, recipe.height300, recipe.seed);
    // Black-and-white pages come from thresholding scanners: their rules are the most worn.
    b.wear = recipe.bits == 1 ? 0.6 : 0.3;
    const Frame f{b.Px(150), b.Width() - b.Px(150)};
    const int32_t limit = b.Height() - b.Px(120);
    int32_t y = b.Px(110);
    // Sections stack while they fit; each returns the y below it.
    auto fits = [&](int32_t need300) { return y + b.Px(need300) < limit; };
    y = Title(b, rng, f, y);
    switch (recipe.layout) {
        case Layout::kTable: {
            const int32_t rows = std::min(12, std::max(4, (limit - y - b.Px(300)) / b.Px(100)));
            y = Table(b, rng, f, y, rows, rng.Range(3, 5), rng.Chance(0.3));
            if (fits(120)) y = Field(b, rng, f, y, RuleKind::kDotted);
            if (fits(120)) y = Field(b, rng, f, y, RuleKind::kSolid);
            break;
        }
        case Layout::kHandprint: {
            // Every kind of section in turn, from a random start.
            for (int32_t k = rng.Range(0, 5); fits(220); ++k) {
                switch (k % 6) {
                    case 0: y = CharBoxes(b, rng, f, y); break;
                    case 1: y = Comb(b, rng, f, y); break;
                    case 2: y = DateBoxes(b, rng, f, y); break;
                    case 3: y = CharBoxes(b, rng, f, y); break;
                    case 4: y = CheckBoxes(b, rng, f, y); break;
                    default: y = Field(b, rng, f, y, RuleKind::kSolid); break;
                }
            }
            break;
        }
        case Layout::kFields:
            while (fits(160)) {
                const int32_t pick = rng.Range(0, 7);
                if (pick <= 2) y = Field(b, rng, f, y, RuleKind::kSolid);
                else if (pick == 3) y = Field(b, rng, f, y, RuleKind::kDashed);
                else if (pick == 4) y = Field(b, rng, f, y, RuleKind::kDotted);
                else if (pick == 5) y = CheckBoxes(b, rng, f, y);
                else if (pick == 6) y = Separator(b, rng, f, y, rng.Chance(0.5) ? RuleKind::kDashed : RuleKind::kDotted);
                else if (fits(300)) y = Comb(b, rng, f, y);
            }
            break;
        case Layout::kSmallBoxes:
            for (int32_t k = rng.Range(0, 5); fits(200); ++k) {
                switch (k % 6) {
                    case 0: y = SmallCharBoxes(b, rng, f, y); break;
                    case 1: y = ShortComb(b, rng, f, y); break;
                    case 2: y = MixedCheckBoxes(b, rng, f, y); break;
                    case 3: y = SeparateBoxes(b, rng, f, y); break;
                    case 4: y = FramedField(b, rng, f, y); break;
                    default: y = Leaders(b, rng, f, y, 3); break;
                }
            }
            break;
        case Layout::kStatement:
            y = Paragraph(b, rng, f, y, 3);
            y = Figures(b, rng, f, y, 5);
            if (fits(300)) y = Table(b, rng, f, y, 3, 4, true);
            if (fits(100)) y = Separator(b, rng, f, y, RuleKind::kDashed);
            if (fits(200)) y = Paragraph(b, rng, f, y, 2);
            break;
    }
    RasterLook look;
    look.bits = recipe.bits;
    look.seed = recipe.seed;
    look.paper = 228 + static_cast<int32_t>(rng.Range(0, 20));
    look.ink = rng.Range(15, 55);
    look.ruleInk = rng.Chance(0.3) ? rng.Range(60, 90) : look.ink;
    look.colourRules = recipe.bits == 24 && rng.Chance(0.5);
    if (look.colourRules) look.ruleInk = rng.Range(20, 50);
    look.jitter = recipe.bits == 1 ? 0 : rng.Range(4, 20);
    look.speckles = rng.Range(5, 60);
    look.blur = recipe.bits != 1 && rng.Chance(0.5);
    return b.Finish(recipe.skewDegrees, look);
}

}  // namespace quality
