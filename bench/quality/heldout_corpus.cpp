// The layouts of the held-out family, drawn in millimetres from the top of the
// sheet down while they fit, and the recipes of its 24 pages.
#include "heldout_corpus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "heldout_pen.h"
#include "heldout_type.h"

namespace quality {

namespace {

const std::vector<std::string> kCompanies = {"Harrowgate Joinery Supplies", "Pemberley Hydraulics Ltd", "Quayle & Jasper Printing",
                                             "Bygrave Poultry Cooperative", "Northway Glazing Company"};
const std::vector<std::string> kGoods = {"Hinges, galvanised", "Plywood sheet 18 mm", "Copper piping", "Joist hangers",
                                         "Gypsum plaster", "Spray paint, grey", "Hydraulic jack", "Keyed padlock",
                                         "Polypropylene rope", "Packaging tape", "Shipping pallet", "Yard brush",
                                         "Galvanised nails", "Sealing gaskets", "Angle grinder", "Epoxy glue"};
const std::vector<std::string> kQuestions = {
    "How often do you use public transport on weekdays?", "How satisfied are you with the opening hours?",
    "Did the staff explain the charges clearly?", "Would you recommend the service to a neighbour?",
    "How easy was it to apply for the permit?", "How quickly was your enquiry answered?",
    "Do you agree that the playground is kept in good repair?", "How safe do you feel walking here at night?"};
const std::vector<std::string> kScales = {"Never", "Rarely", "Sometimes", "Often", "Always"};
const std::vector<std::string> kAgree = {"Strongly agree", "Agree", "Unsure", "Disagree"};
const std::vector<std::string> kProse = {
    "The county council keeps a register of every licence granted under this scheme, and the register may",
    "be inspected by any person during normal office hours. Copies of entries are supplied on payment of a",
    "small fee. Applicants should allow up to eight weeks for their application to be considered, although",
    "most are processed more quickly. Where further information is required, the applicant will be told in",
    "writing and the period of eight weeks will begin again once the information has been received by us.",
    "Anyone who knowingly supplies false or misleading information may be prosecuted, and any licence that",
    "was granted on the strength of it may be withdrawn without notice. If you are unsure about any of the",
    "questions, please telephone the licensing office, which is open from nine until five on weekdays.",
    "Personal information given on this form is used only for the purposes of the scheme and is kept for",
    "no longer than necessary. It may be shared with other public bodies where the law allows or requires."};
const std::vector<std::string> kNames = {"Algernon Pepys", "Peggy Quigley", "Jorge Yapp", "Gwyneth Pugh", "Yusuf Jagger",
                                         "Philippa Gray", "Augusta Pyle", "Quincy Hjalmarsson"};
const std::vector<std::string> kTyped = {"Poultry keeping", "Surveying agency", "Upholstery", "Gypsy Lane, Wigginton",
                                         "Plymouth, Jersey", "Pyjama shop keeper", "Geography jury", "Eggleston Quay"};
const std::vector<std::string> kHandWords = {"WIGGINS", "PUGH", "JAGGER", "QUAYLE", "PEPPER", "YOUNG", "HOGG", "GRAY"};
const std::vector<std::string> kTowns = {"GLOSSOP", "YEOVIL", "PENRITH", "JARROW", "QUORN", "SPALDING", "RIPON"};

struct Faces {
    std::unique_ptr<CTypeFace> face[kFaceKinds];
};

// What every layout draws with.
struct Ctx {
    CHeldoutSheet& s;
    CHeldoutRandom& rng;
    Faces& faces;
    Writer writer;
    bool dropout = false;
    double left = 0, right = 0, bottom = 0, y = 0;

    double Mm(double mm) const { return s.Mm(mm); }
    int32_t Pt(double pt) const { return std::max(8, static_cast<int32_t>(std::lround(pt * s.Dpi() / 72.0))); }
    bool Fits(double mm) const { return y + Mm(mm) < bottom; }
    CTypeFace& F(Face f) { return *faces.face[static_cast<int32_t>(f)]; }
    // Form print: part of the form, read by OCR unless printed in dropout colour.
    double Label(Face f, const std::string& t, double x, double base, double pt) {
        return F(f).Draw(s, Ink::kFormPrint, t, x, base, Pt(pt), !dropout);
    }
    // Typed fill-ins: black, always read.
    double Typed(Face f, const std::string& t, double x, double base, double pt) {
        return F(f).Draw(s, Ink::kFillPrint, t, x, base, Pt(pt), true);
    }
    double Width(Face f, const std::string& t, double pt) { return F(f).Measure(t, Pt(pt)); }
    double Rule(double mm) const { return s.RuleWidth(mm); }
};

// Dots of dotted rules: big enough to outlive the scanner's blur.
double DotWidth(const Ctx& c) { return std::max(3.0, c.Rule(0.3)); }

std::string Money(CHeldoutRandom& rng, int32_t maxWhole) {
    const int32_t whole = rng.Int(1, maxWhole);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%02d", whole, rng.Int(0, 99));
    std::string s = buf;
    if (whole >= 1000) s.insert(s.find('.') - 3, ",");
    return s;
}

std::string DigitString(CHeldoutRandom& rng, int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; ++i) s += static_cast<char>('0' + rng.Int(0, 9));
    return s;
}

// A line of body text per entry, `lines` of them from a random start.
void Paragraph(Ctx& c, Face f, double pt, int32_t lines) {
    const double lead = c.Pt(pt) * 1.3;
    const size_t start = static_cast<size_t>(c.rng.Int(0, static_cast<int32_t>(kProse.size()) - 1));
    for (int32_t i = 0; i < lines && c.y + lead < c.bottom; ++i) {
        c.y += lead;
        std::string t = kProse[(start + i) % kProse.size()];
        // Lines wider than the frame lose words from the end.
        while (c.Width(f, t, pt) > c.right - c.left && t.find(' ') != std::string::npos) t = t.substr(0, t.rfind(' '));
        c.Label(f, t, c.left, c.y, pt);
    }
    c.y += lead * 0.6;
}

void Heading(Ctx& c, const std::string& t, double pt) {
    c.y += c.Pt(pt) * 1.2;
    c.Label(Face::kSansBold, t, c.left, c.y, pt);
    c.y += c.Mm(3);
}

// A figure against a column rule: right-aligned so its last digit touches the
// rule at `edge`, or left-aligned so its first digit does.
void FigureAtRule(Ctx& c, Face f, const std::string& t, double edge, double base, double pt, bool rightAligned) {
    const double touch = c.rng.Between(-0.6, 0.8);  // pixels of ink into the rule
    if (rightAligned) c.Typed(f, t, edge - c.Width(f, t, pt) + c.F(f).TrailingSpace(t, c.Pt(pt)) + touch, base, pt);
    else c.Typed(f, t, edge - c.F(f).LeadingSpace(t, c.Pt(pt)) - touch, base, pt);
}

void Invoice(Ctx& c) {
    const double w = c.Rule(c.rng.Between(0.15, 0.3));
    c.y += c.Pt(16);
    c.Label(Face::kSansBold, c.rng.Pick(kCompanies), c.left, c.y, 16);
    c.Label(Face::kSansBold, "INVOICE", c.right - c.Width(Face::kSansBold, "INVOICE", 18), c.y, 18);
    for (const char* a : {"Unit 4, Quarry Park", "Wigginton Road, York", "VAT reg. 294 6613 72"}) {
        c.y += c.Pt(9) * 1.3;
        c.Label(Face::kSerif, a, c.left, c.y, 9);
    }
    // Invoice number and date in a small framed table at the right.
    const double bx0 = c.right - c.Mm(70), bx1 = c.right, by0 = c.y - c.Mm(10), rowH = c.Mm(7);
    c.s.Frame(bx0, by0, bx1, by0 + 2 * rowH, w, RuleRole::kTable);
    c.s.HRule(bx0, bx1, by0 + rowH, w, RuleKind::kSolid, RuleRole::kTable);
    c.s.VRule(bx0 + c.Mm(30), by0, by0 + 2 * rowH, w, RuleKind::kSolid, RuleRole::kTable);
    c.Label(Face::kSans, "Invoice no.", bx0 + c.Mm(1.5), by0 + rowH - c.Mm(2), 8);
    c.Typed(Face::kMono, "INV-" + DigitString(c.rng, 5), bx0 + c.Mm(32), by0 + rowH - c.Mm(2), 9);
    c.Label(Face::kSans, "Date", bx0 + c.Mm(1.5), by0 + 2 * rowH - c.Mm(2), 8);
    c.Typed(Face::kMono, std::to_string(c.rng.Int(10, 28)) + "/0" + std::to_string(c.rng.Int(1, 9)) + "/2026", bx0 + c.Mm(32),
            by0 + 2 * rowH - c.Mm(2), 9);
    c.y = std::max(c.y, by0 + 2 * rowH) + c.Mm(10);
    // The items table: quantity, description, unit price, amount.
    const double x[5] = {c.left, c.left + c.Mm(14), c.right - c.Mm(58), c.right - c.Mm(29), c.right};
    const double rowHt = c.Mm(c.rng.Between(5.5, 7.0)), pt = c.rng.Between(8.5, 10);
    const int32_t rows = std::min(c.rng.Int(12, 22), static_cast<int32_t>((c.bottom - c.y - c.Mm(70)) / rowHt));
    const RuleKind inner = c.rng.Chance(0.4) ? RuleKind::kDotted : c.rng.Chance(0.5) ? RuleKind::kSolid : RuleKind::kDashed;
    const double top = c.y, bottomY = top + (rows + 1) * rowHt;
    c.s.HRule(x[0], x[4], top, w, RuleKind::kSolid, RuleRole::kTable);
    c.s.HRule(x[0], x[4], top + rowHt, c.Rule(0.5), RuleKind::kSolid, RuleRole::kTable);
    c.s.HRule(x[0], x[4], bottomY, w, RuleKind::kSolid, RuleRole::kTable);
    const double dotW = DotWidth(c);
    for (int32_t r = 2; r <= rows; ++r) {
        if (inner == RuleKind::kDotted)
            c.s.HRule(x[0], x[4], top + r * rowHt, dotW, inner, RuleRole::kSeparator, 0, c.Mm(0.6));
        else
            c.s.HRule(x[0], x[4], top + r * rowHt, w, inner, inner == RuleKind::kSolid ? RuleRole::kTable : RuleRole::kSeparator,
                      c.Mm(2.5), c.Mm(1.2));
    }
    for (double cx : x) c.s.VRule(cx == x[4] ? cx - w : cx, top, bottomY + w, w, RuleKind::kSolid, RuleRole::kTable);
    const char* heads[4] = {"Qty", "Description", "Unit price", "Amount"};
    for (int32_t k = 0; k < 4; ++k) c.Label(Face::kSansBold, heads[k], x[k] + c.Mm(1.5), top + rowHt - c.Mm(1.8), pt);
    for (int32_t r = 1; r <= rows; ++r) {
        const double base = top + (r + 1) * rowHt - c.Mm(1.6);
        FigureAtRule(c, Face::kMono, std::to_string(c.rng.Int(1, 250)), x[0] + w, base, pt, false);
        c.Typed(Face::kSans, c.rng.Pick(kGoods), x[1] + c.Mm(1.5), base, pt);
        FigureAtRule(c, Face::kSans, Money(c.rng, 999), x[3], base, pt, true);
        FigureAtRule(c, Face::kSans, Money(c.rng, 9999), x[4] - w, base, pt, true);
    }
    c.y = bottomY + c.Mm(4);
    // Totals, each amount on an underline; the total under a double rule.
    for (const char* t : {"Subtotal", "VAT at 20%", "Total due"}) {
        c.y += rowHt;
        c.Label(Face::kSans, t, x[2] + c.Mm(1.5), c.y - c.Mm(0.8), pt);
        const std::string v = Money(c.rng, 99999);
        c.Typed(Face::kSans, v, x[4] - c.Width(Face::kSans, v, pt), c.y - c.Mm(0.3) + 1, pt);
        c.s.HRule(x[3], x[4], c.y, w, RuleKind::kSolid, RuleRole::kUnderline);
        if (t[0] == 'T') c.s.HRule(x[3], x[4], c.y + c.Mm(1), w, RuleKind::kSolid, RuleRole::kUnderline);
    }
    c.y += c.Mm(12);
    if (!c.Fits(40)) return;
    // The remittance slip below a dashed cut line.
    c.s.HRule(c.left, c.right, c.y, c.Rule(0.25), RuleKind::kDashed, RuleRole::kSeparator, c.Mm(3), c.Mm(2));
    c.y += c.Mm(8);
    c.Label(Face::kSansBold, "Remittance advice", c.left, c.y, 10);
    for (const char* t : {"Paid by", "Cheque number"}) {
        c.y += c.Mm(10);
        const double lx = c.Label(Face::kSans, t, c.left, c.y, 9) + c.Mm(3);
        c.s.HRule(lx, c.left + c.Mm(120), c.y + 1, w, RuleKind::kSolid, RuleRole::kUnderline);
        if (t[0] == 'P') HandText(c.s, c.rng, c.writer, c.rng.Pick(kHandWords), lx + c.Mm(4), c.y + c.Mm(0.3), c.Mm(4));
        else HandText(c.s, c.rng, c.writer, DigitString(c.rng, 6), lx + c.Mm(4), c.y - c.Mm(0.5), c.Mm(4));
    }
    c.y += c.Mm(8);
}

// A row of labelled check boxes; one or two marked.
void CheckRow(Ctx& c, const std::vector<std::string>& options, double pt) {
    const double side = c.Mm(c.rng.Between(3.2, 4.5)), w = c.Rule(c.rng.Between(0.2, 0.35));
    const double step = (c.right - c.left - c.Mm(8)) / options.size();
    // Labels shrink until the widest ends clear of the next box.
    double widest = 0;
    for (const std::string& o : options) widest = std::max(widest, c.Width(Face::kSans, o, pt));
    const double room = step - side - c.Mm(4.5);
    if (widest > room) pt = std::max(6.0, pt * room / widest);
    const int32_t chosen = c.rng.Int(0, static_cast<int32_t>(options.size()) - 1);
    const int32_t second = c.rng.Chance(0.15) ? c.rng.Int(0, static_cast<int32_t>(options.size()) - 1) : -1;
    for (size_t k = 0; k < options.size(); ++k) {
        const double x0 = c.left + c.Mm(8) + k * step;
        c.s.Frame(x0, c.y, x0 + side, c.y + side, w, RuleRole::kCheckSide);
        c.Label(Face::kSans, options[k], x0 + side + c.Mm(1.5), c.y + side * 0.85, pt);
        Mark m = Mark::kNone;
        if (static_cast<int32_t>(k) == chosen) m = c.rng.Chance(0.65) ? Mark::kTick : Mark::kCross;
        else if (static_cast<int32_t>(k) == second) m = Mark::kScribble;
        CheckMark(c.s, c.rng, c.writer, m, x0, c.y, x0 + side, c.y + side);
    }
    c.y += side + c.Mm(5);
}

void Questionnaire(Ctx& c) {
    Heading(c, "Residents' Survey 2026", 15);
    Paragraph(c, Face::kSerif, 9.5, 2);
    const double pt = c.rng.Between(8.5, 10);
    size_t q = static_cast<size_t>(c.rng.Int(0, 7));
    int32_t number = 1;
    while (c.Fits(30)) {
        c.y += c.Pt(pt) * 1.4;
        c.Label(Face::kSans, std::to_string(number++) + ". " + kQuestions[q++ % kQuestions.size()], c.left, c.y, pt);
        c.y += c.Mm(2.5);
        CheckRow(c, c.rng.Chance(0.5) ? kScales : kAgree, pt - 0.5);
        if (number % 3 == 0 && c.Fits(40)) {
            // A free answer on dotted lines, printed by hand across the dots.
            c.y += c.Mm(4);
            c.Label(Face::kSans, "Any other comments?", c.left, c.y, pt);
            for (int32_t l = 0; l < 2; ++l) {
                c.y += c.Mm(8);
                c.s.HRule(c.left, c.right, c.y, DotWidth(c), RuleKind::kDotted, RuleRole::kSeparator, 0, c.Mm(0.8));
                if (l == 0 || c.rng.Chance(0.5))
                    HandText(c.s, c.rng, c.writer, c.rng.Pick(kHandWords) + " " + c.rng.Pick(kTowns), c.left + c.Mm(3), c.y + c.Mm(0.6),
                             c.Mm(3.5));
            }
            c.y += c.Mm(4);
        }
    }
}

// Separate character boxes with a gap between them, filled in block capitals.
void CharBoxRow(Ctx& c, const std::string& label, const std::string& value, bool adjacent) {
    const double bw = c.Mm(c.rng.Between(5.0, 6.5)), bh = c.Mm(c.rng.Between(6.5, 8.0)), gap = adjacent ? 0 : c.Mm(1.2);
    const double w = c.Rule(c.rng.Between(0.2, 0.35));
    c.y += c.Mm(4);
    c.Label(Face::kSans, label, c.left, c.y, 9);
    c.y += c.Mm(1.5);
    const int32_t n = std::min(static_cast<int32_t>((c.right - c.left) / (bw + gap)), static_cast<int32_t>(value.size()) + c.rng.Int(2, 6));
    for (int32_t i = 0; i < n; ++i) {
        const double x0 = c.left + i * (bw + gap);
        if (adjacent) {
            c.s.VRule(x0, c.y, c.y + bh, w, RuleKind::kSolid, RuleRole::kBoxSide);
        } else {
            c.s.Frame(x0, c.y, x0 + bw, c.y + bh, w, RuleRole::kBoxSide);
        }
        if (i < static_cast<int32_t>(value.size())) {
            // Most letters sit inside; some reach over a side.
            const double spill = c.rng.Chance(0.25) ? c.rng.Between(0.1, 0.3) : 0.0;
            HandChar(c.s, c.rng, c.writer, value[i], x0 + bw * (0.18 - spill * 0.5), c.y + bh * (0.15 - spill * 0.3), bw * (0.64 + spill),
                     bh * (0.7 + spill * 0.6));
        }
    }
    if (adjacent) {
        const double x1 = c.left + n * bw;
        c.s.VRule(x1, c.y, c.y + bh, w, RuleKind::kSolid, RuleRole::kBoxSide);
        c.s.HRule(c.left, x1 + w, c.y, w, RuleKind::kSolid, RuleRole::kBoxSide);
        c.s.HRule(c.left, x1 + w, c.y + bh - w, w, RuleKind::kSolid, RuleRole::kBoxSide);
    }
    c.y += bh + c.Mm(3);
}

// A comb: a baseline with a tick at every cell, taller ticks between groups.
void CombRow(Ctx& c, const std::string& label, const std::string& value, const std::vector<int32_t>& groups) {
    const double cw = c.Mm(c.rng.Between(5.0, 6.0)), tick = c.Mm(c.rng.Between(1.8, 2.8)), w = c.Rule(c.rng.Between(0.2, 0.35));
    const double lx = c.Label(Face::kSans, label, c.left, c.y + c.Mm(9), 9) + c.Mm(4);
    const double base = c.y + c.Mm(9);
    double x = std::max(lx, c.left + c.Mm(45));
    size_t at = 0;
    for (int32_t g : groups) {
        c.s.HRule(x, x + g * cw + w, base, w, RuleKind::kSolid, RuleRole::kUnderline);
        for (int32_t i = 0; i <= g; ++i) {
            const double t = i == 0 || i == g ? tick * 1.6 : tick;
            c.s.VRule(x + i * cw, base - t, base, w, RuleKind::kSolid, RuleRole::kCombTick);
        }
        for (int32_t i = 0; i < g && at < value.size(); ++i, ++at)
            HandChar(c.s, c.rng, c.writer, value[at], x + i * cw + cw * 0.2, base - c.Mm(5.5), cw * 0.6, c.Mm(5.5) + c.rng.Between(-1, 2));
        x += g * cw + c.Mm(4);
    }
    c.y = base + c.Mm(5);
}

void Application(Ctx& c) {
    Heading(c, "Application for a Resident's Permit", 14);
    c.s.HRule(c.left, c.right, c.y, c.Rule(0.6), RuleKind::kSolid, RuleRole::kTable);
    c.y += c.Mm(3);
    Heading(c, "Section 1: About you", 10);
    c.y += c.Mm(1);
    CheckRow(c, {"Mr", "Mrs", "Ms", "Mx", "Dr"}, 9);
    CharBoxRow(c, "Surname", c.rng.Pick(kHandWords), false);
    CharBoxRow(c, "First names", c.rng.Pick(kHandWords), c.rng.Chance(0.5));
    if (c.Fits(20)) CombRow(c, "Date of birth", DigitString(c.rng, 8), {2, 2, 4});
    if (c.Fits(20)) CombRow(c, "Telephone", "0" + DigitString(c.rng, 10), {5, 6});
    if (c.Fits(30)) {
        Heading(c, "Section 2: Your address", 10);
        for (int32_t l = 0; l < 2 && c.Fits(14); ++l) {
            c.y += c.Mm(10);
            const double lx = c.Label(Face::kSans, l == 0 ? "Address" : "Town", c.left, c.y, 9) + c.Mm(3);
            c.s.HRule(lx, c.right, c.y + 1, c.Rule(0.25), RuleKind::kSolid, RuleRole::kUnderline);
            HandText(c.s, c.rng, c.writer, l == 0 ? std::to_string(c.rng.Int(2, 99)) + " " + c.rng.Pick(kHandWords) + " ROAD" : c.rng.Pick(kTowns),
                     lx + c.Mm(5), c.y + c.Mm(0.4), c.Mm(4.2));
        }
        c.y += c.Mm(4);
    }
    if (c.Fits(20)) CharBoxRow(c, "Postcode", "YO" + std::to_string(c.rng.Int(1, 32)) + " " + DigitString(c.rng, 1) + "PJ", true);
    if (c.Fits(25)) {
        Heading(c, "Section 3: Vehicle", 10);
        CharBoxRow(c, "Registration number", "GY" + DigitString(c.rng, 2) + " JPQ", false);
    }
    if (c.Fits(20)) CheckRow(c, {"Petrol", "Diesel", "Electric", "Hybrid"}, 9);
}

// A label, an underline to the right edge, and a typed value sitting on it so
// that its descenders run through the rule.
void TypedField(Ctx& c, const std::string& label, const std::string& value, double x0, double x1) {
    const double pt = c.rng.Between(9, 11);
    const double lx = c.Label(Face::kSans, label, x0, c.y, 9) + c.Mm(2);
    const double w = c.Rule(c.rng.Between(0.15, 0.3));
    const double lift = c.rng.Between(-0.5, 1.0);  // pixels from the baseline to the rule's top
    c.s.HRule(lx, x1, c.y + lift, w, RuleKind::kSolid, RuleRole::kUnderline);
    c.Typed(c.rng.Chance(0.5) ? Face::kMono : Face::kSerif, value, lx + c.Mm(3), c.y, pt);
}

void Declaration(Ctx& c) {
    Heading(c, "Statutory Declaration of Residence", 14);
    Paragraph(c, Face::kSerif, c.rng.Between(9, 10.5), c.rng.Int(4, 7));
    const double mid = (c.left + c.right) / 2;
    for (const char* label : {"Full name", "Occupation", "Address"}) {
        if (!c.Fits(15)) break;
        c.y += c.Mm(11);
        TypedField(c, label, label[0] == 'F' ? c.rng.Pick(kNames) : c.rng.Pick(kTyped), c.left, c.right);
    }
    if (c.Fits(15)) {
        c.y += c.Mm(11);
        // A dotted leader to fill in by typewriter.
        const double lx = c.Label(Face::kSans, "Declared at", c.left, c.y, 9) + c.Mm(2);
        c.s.HRule(lx, mid - c.Mm(5), c.y + 1, DotWidth(c), RuleKind::kDotted, RuleRole::kSeparator, 0, c.Mm(0.7));
        c.Typed(Face::kMono, c.rng.Pick(kTyped), lx + c.Mm(2), c.y, 10);
        TypedField(c, "on", std::to_string(c.rng.Int(1, 28)) + " July 2026", mid, c.right);
    }
    // Signatures across their lines: the declarant's and a witness's.
    for (int32_t k = 0; k < 2 && c.Fits(25); ++k) {
        c.y += c.Mm(18);
        const double lx = c.Label(Face::kSans, k == 0 ? "Signature" : "Witness", c.left, c.y, 9) + c.Mm(2);
        c.s.HRule(lx, mid - c.Mm(5), c.y + 1, c.Rule(0.25), RuleKind::kSolid, RuleRole::kUnderline);
        Signature(c.s, c.rng, c.writer, lx + c.Mm(4), c.y - c.Mm(0.5), mid - lx - c.Mm(14), c.Mm(c.rng.Between(5, 8)));
        TypedField(c, "Date", std::to_string(c.rng.Int(10, 28)) + "/07/2026", mid, c.right);
        if (k == 1 && c.Fits(12)) {
            c.y += c.Mm(10);
            TypedField(c, "Witness name", c.rng.Pick(kNames), c.left, mid - c.Mm(5));
            TypedField(c, "Occupation", c.rng.Pick(kTyped), mid, c.right);
        }
    }
    if (c.Fits(30)) {
        c.y += c.Mm(6);
        Paragraph(c, Face::kSerif, 9, 3);
    }
}

void Manifest(Ctx& c) {
    Heading(c, "Shipping Manifest", 14);
    c.y += c.Mm(2);
    const double pt = c.rng.Between(8.5, 10), lead = c.Mm(c.rng.Between(5.5, 6.5));
    const double colQ = c.right - c.Mm(55), colC = c.left + c.Mm(22);
    c.s.HRule(c.left, c.right, c.y, c.Rule(0.6), RuleKind::kSolid, RuleRole::kTable);
    c.y += lead;
    c.Label(Face::kSansBold, "Code", c.left, c.y - c.Mm(1.5), pt);
    c.Label(Face::kSansBold, "Description", colC, c.y - c.Mm(1.5), pt);
    c.Label(Face::kSansBold, "Qty", colQ - c.Width(Face::kSansBold, "Qty", pt), c.y - c.Mm(1.5), pt);
    c.Label(Face::kSansBold, "Weight kg", c.right - c.Width(Face::kSansBold, "Weight kg", pt), c.y - c.Mm(1.5), pt);
    c.s.HRule(c.left, c.right, c.y, c.Rule(0.2), RuleKind::kSolid, RuleRole::kTable);
    const double tableTop = c.y;
    int32_t row = 0;
    while (c.Fits(30)) {
        c.y += lead;
        const double base = c.y - c.Mm(1.5);
        c.Typed(Face::kMono, "PX-" + DigitString(c.rng, 4), c.left, base, pt - 0.5);
        const double end = c.Typed(Face::kSans, c.rng.Pick(kGoods), colC, base, pt);
        const std::string q = std::to_string(c.rng.Int(1, 400)), kg = Money(c.rng, 2000);
        const double qx = colQ - c.Width(Face::kSans, q, pt);
        // Dotted leaders from the description to the quantity.
        if (qx - end > c.Mm(8))
            c.s.HRule(end + c.Mm(2), qx - c.Mm(2), base - c.Mm(0.2), DotWidth(c), RuleKind::kDotted, RuleRole::kSeparator, 0,
                      c.Mm(1.0));
        c.Typed(Face::kSans, q, qx, base, pt);
        c.Typed(Face::kSans, kg, c.right - c.Width(Face::kSans, kg, pt), base, pt);
        if (c.rng.Chance(0.12)) {
            // A figure struck out by hand and the right one written beside it.
            PenStroke(c.s, c.rng, c.writer, {{qx - c.Mm(1), base - c.Mm(1.2)}, {colQ + c.Mm(1), base - c.Mm(1.5)}});
            HandText(c.s, c.rng, c.writer, std::to_string(c.rng.Int(1, 400)), colQ + c.Mm(3), base, c.Mm(3.2));
        }
        if (++row % 5 == 0) c.s.HRule(c.left, c.right, c.y, c.Rule(0.15), RuleKind::kDashed, RuleRole::kSeparator, c.Mm(1.5), c.Mm(1));
    }
    c.s.HRule(c.left, c.right, c.y + c.Mm(1), c.Rule(0.6), RuleKind::kSolid, RuleRole::kTable);
    // A dotted rule between the codes and the descriptions, the height of the body.
    c.s.VRule(colC - c.Mm(2), tableTop + c.Mm(1), c.y, DotWidth(c), RuleKind::kDotted, RuleRole::kSeparator, 0, c.Mm(0.8));
    c.y += c.Mm(10);
    if (c.Fits(15)) {
        const double lx = c.Label(Face::kSans, "Checked by", c.left, c.y, 9) + c.Mm(3);
        c.s.HRule(lx, c.left + c.Mm(90), c.y + 1, c.Rule(0.25), RuleKind::kSolid, RuleRole::kUnderline);
        Signature(c.s, c.rng, c.writer, lx + c.Mm(3), c.y, c.Mm(45), c.Mm(5));
    }
}

void Prose(Ctx& c) {
    Heading(c, "Notes on the Licensing Scheme", 15);
    const Face body = c.rng.Chance(0.5) ? Face::kSerif : Face::kSans;
    const double pt = c.rng.Between(9.5, 11.5);
    while (c.Fits(25)) {
        Paragraph(c, body, pt, c.rng.Int(3, 6));
        if (c.rng.Chance(0.3) && c.Fits(25)) Heading(c, c.rng.Chance(0.5) ? "Fees and charges" : "Your information", 11);
    }
}

std::string LookName(HeldoutLook look) {
    switch (look) {
        case HeldoutLook::kBlackWhite: return "1bit";
        case HeldoutLook::kGray: return "8bit";
        case HeldoutLook::kColour: return "24bit";
        case HeldoutLook::kDropout: return "24bit-dropout";
    }
    return "?";
}

ScanLook MakeLook(const HeldoutRecipe& r, CHeldoutRandom& rng, bool clean) {
    ScanLook l;
    l.seed = r.seed;
    const bool prose = r.layout == HeldoutLayout::kProse;
    auto gray = [](int32_t v) { return Rgb{v, v, v}; };
    switch (r.look) {
        case HeldoutLook::kBlackWhite: {
            l.bits = 1;
            // A thresholding scanner: every ink as dark as the next.
            l.paper = gray(rng.Int(225, 245));
            const int32_t ink = rng.Int(15, 40);
            for (Rgb& i : l.ink) i = gray(ink);
            l.noise = rng.Between(5, 11);
            l.specks = rng.Int(20, 90);
            l.holes = rng.Int(300, 1500);
            l.lamp = rng.Between(0.0, 0.05);
            break;
        }
        case HeldoutLook::kGray: {
            l.bits = 8;
            l.paper = gray(rng.Int(215, 245));
            l.ink[0] = l.ink[1] = gray(rng.Int(20, 70));
            l.ink[2] = gray(rng.Int(15, 45));
            l.ink[3] = gray(rng.Int(50, 110));  // ballpoint or pencil
            l.noise = rng.Between(2, 7);
            l.jpegQuality = rng.Chance(0.6) ? rng.Int(35, 80) : 0;
            l.lamp = rng.Between(0.04, 0.12);
            l.shadow = rng.Chance(0.5) ? rng.Between(0.1, 0.3) : 0.0;
            l.specks = rng.Int(10, 40);
            break;
        }
        case HeldoutLook::kColour:
        case HeldoutLook::kDropout: {
            l.bits = 24;
            l.paper = {rng.Int(236, 250), rng.Int(232, 246), rng.Int(215, 235)};
            // Forms printed in black, navy or dark green; prose on tinted paper in dark blue.
            const std::vector<Rgb> form = {{28, 28, 30}, {25, 40, 95}, {20, 70, 45}};
            l.ink[0] = l.ink[1] = form[static_cast<size_t>(rng.Int(0, 2))];
            l.ink[2] = gray(rng.Int(15, 35));
            l.ink[3] = rng.Chance(0.7) ? Rgb{30, 45, rng.Int(120, 170)} : gray(rng.Int(30, 50));
            if (r.look == HeldoutLook::kDropout) {
                if (prose) {
                    l.paper = {rng.Int(215, 230), rng.Int(225, 240), rng.Int(238, 250)};
                    l.ink[1] = {20, 30, 80};
                } else {
                    const std::vector<Rgb> dropout = {{240, 150, 140}, {150, 210, 160}, {240, 175, 110}};
                    l.ink[0] = l.ink[1] = dropout[static_cast<size_t>(rng.Int(0, 2))];
                }
            }
            l.noise = rng.Between(1.5, 5);
            l.jpegQuality = rng.Chance(0.6) ? rng.Int(50, 90) : 0;
            l.lamp = rng.Between(0.02, 0.08);
            l.specks = rng.Int(5, 30);
            break;
        }
    }
    if (clean) l.noise = 0, l.jpegQuality = 0, l.lamp = 0, l.shadow = 0, l.specks = 0, l.holes = 0;
    return l;
}

}  // namespace

std::string HeldoutLayoutName(HeldoutLayout layout) {
    switch (layout) {
        case HeldoutLayout::kInvoice: return "invoice";
        case HeldoutLayout::kQuestionnaire: return "questionnaire";
        case HeldoutLayout::kApplication: return "application";
        case HeldoutLayout::kDeclaration: return "declaration";
        case HeldoutLayout::kManifest: return "manifest";
        case HeldoutLayout::kProse: return "prose";
    }
    return "page";
}

int32_t HeldoutSize() { return kHeldoutLayoutCount * kHeldoutLookCount; }

HeldoutRecipe HeldoutPageRecipe(int32_t index) {
    static const int32_t kDpi[kHeldoutLayoutCount][kHeldoutLookCount] = {
        {150, 200, 150, 200}, {200, 300, 150, 200}, {300, 150, 200, 300},
        {150, 300, 200, 150}, {200, 150, 300, 200}, {300, 200, 150, 300}};
    static const double kSkew[24] = {0.0, 1.3, -2.1, 0.6, -0.4, 2.8, -1.5, 0.2, 3.0, -0.8, 1.9, -2.9,
                                     0.9, -0.2, 2.3, -1.1, -3.0, 0.5, 1.6, -2.5, 0.0, -0.7, 2.6, 1.1};
    HeldoutRecipe r;
    const int32_t i = std::clamp(index, 0, HeldoutSize() - 1);
    r.layout = static_cast<HeldoutLayout>(i / kHeldoutLookCount);
    r.look = static_cast<HeldoutLook>(i % kHeldoutLookCount);
    r.dpi = kDpi[i / kHeldoutLookCount][i % kHeldoutLookCount];
    r.skewDegrees = kSkew[i];
    r.seed = 0x5eed0000u + static_cast<uint32_t>(i) * 104729u;
    if (r.dpi == 300) r.widthMm = 148, r.heightMm = 210;
    return r;
}

bool HeldoutFontsPresent(std::string& missing) {
    for (int32_t k = 0; k < kFaceKinds; ++k) {
        for (const std::string& f : FaceFiles(static_cast<Face>(k))) {
            if (!CTypeFace(f).Ok()) {
                missing = f;
                return false;
            }
        }
    }
    return true;
}

HeldoutPage DrawHeldoutPage(const HeldoutRecipe& recipe, bool clean) {
    CHeldoutRandom rng(recipe.seed);
    char skew[32];
    std::snprintf(skew, sizeof skew, "%+.1f", recipe.skewDegrees);
    const bool prose = recipe.layout == HeldoutLayout::kProse;
    const std::string look = prose && recipe.look == HeldoutLook::kDropout ? "24bit-tinted" : LookName(recipe.look);
    const std::string name = "heldout-" + HeldoutLayoutName(recipe.layout) + "-" + std::to_string(recipe.dpi) + "dpi-" + look +
                             "-" + skew + "deg";
    CHeldoutSheet sheet(name, recipe.dpi, recipe.widthMm, recipe.heightMm, recipe.skewDegrees);
    Faces faces;
    for (int32_t k = 0; k < kFaceKinds; ++k) faces.face[k] = std::make_unique<CTypeFace>(rng.Pick(FaceFiles(static_cast<Face>(k))));
    const bool dropout = recipe.look == HeldoutLook::kDropout && !prose;
    Ctx c{sheet, rng, faces, RandomWriter(rng, std::max(1.5, sheet.Mm(rng.Between(0.3, 0.5)))), dropout};
    const double margin = sheet.Mm(rng.Between(14, 20));
    c.left = margin;
    c.right = sheet.Width() - margin;
    c.y = sheet.Mm(rng.Between(10, 16));
    c.bottom = sheet.Height() - sheet.Mm(12);
    switch (recipe.layout) {
        case HeldoutLayout::kInvoice: Invoice(c); break;
        case HeldoutLayout::kQuestionnaire: Questionnaire(c); break;
        case HeldoutLayout::kApplication: Application(c); break;
        case HeldoutLayout::kDeclaration: Declaration(c); break;
        case HeldoutLayout::kManifest: Manifest(c); break;
        case HeldoutLayout::kProse: Prose(c); break;
    }
    const ScanLook scan = MakeLook(recipe, rng, clean);
    // The scanner's optics soften every edge before the masks are taken.
    // A one-pixel rule keeps at least half its ink at the middle under these.
    sheet.Blur(recipe.look == HeldoutLook::kBlackWhite ? rng.Between(0.3, 0.55) : rng.Between(0.4, 0.7));
    CorpusPage page = sheet.Masks();
    page.look.bits = scan.bits;
    page.look.seed = recipe.seed;
    const std::string group = recipe.look == HeldoutLook::kBlackWhite ? "1 bit"
                              : recipe.look == HeldoutLook::kGray     ? "8 bits"
                              : dropout                               ? "dropout"
                                                                      : "24 bits";
    return HeldoutPage{std::move(page), ScanSheet(sheet, scan), scan, group};
}

}  // namespace quality
