// Every profile key the library reads at 0, 1, -1, the int32 limits and with
// trailing text, in a profile file of its own (QUILLET_PROFILE), alone and over
// the ocr preset (also at the highest and the lowest resolution its lengths
// scale to), through the five exports on a drawn form page (table, check boxes,
// character boxes, a comb) and a drawn noise page. Under the sanitizers any
// overflow or bad access stops the run. A value with trailing text acts as its
// leading number (switch keys: as off, like every other value than "1"). With
// bridging off and slant lines kept, erasure of a noise page costs at most five
// times its detection.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "detect/presets.h"
#include "settings/key_table.h"
#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "quillet/quillet.h"

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr int32_t kGuardBytes = 16;

// A host's rows: one buffer per row, guard bytes after each stride.
struct HostRows {
    int32_t stride = 0;
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<uint8_t*> table;

    HostRows(int32_t count, int32_t rowBytes) : stride(rowBytes) {
        const std::vector<uint8_t> row(static_cast<size_t>(stride + kGuardBytes), kGuard);
        buffers.assign(static_cast<size_t>(count), row);
        for (auto& b : buffers) std::memset(b.data(), 0, static_cast<size_t>(stride));
        for (auto& b : buffers) table.push_back(b.data());
    }
    bool GuardsIntact() const {
        for (const auto& b : buffers)
            for (int32_t i = stride; i < stride + kGuardBytes; ++i)
                if (b[static_cast<size_t>(i)] != kGuard) return false;
        return true;
    }
    uint64_t Hash() const {
        uint64_t h = 1469598103934665603ull;
        for (const auto& b : buffers)
            for (int32_t i = 0; i < stride; ++i) h = (h ^ b[static_cast<size_t>(i)]) * 1099511628211ull;
        return h;
    }
};

// A small form: a ruled table with text and crossing strokes, a row of check
// boxes (one ticked), a row of character boxes and a comb of ticks on a rule.
CRasterImage FormPage() {
    fixtures::FormLayout f;
    f.width = 720;
    f.height = 560;
    f.left = 30;
    f.top = 30;
    f.right = 690;
    f.bottom = 360;
    f.rows = 4;
    f.cols = 3;
    fixtures::Page p = fixtures::DrawForm(f);
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t x = 60 + 70 * k;
        fixtures::HLine(p, x, x + 40, 410, 2);
        fixtures::HLine(p, x, x + 40, 450, 2);
        fixtures::VLine(p, x, 410, 451, 2);
        fixtures::VLine(p, x + 40, 410, 451, 2);
    }
    fixtures::Segment(p, 135, 425, 150, 445, 2, fixtures::kTextInk);
    fixtures::HLine(p, 360, 680, 400, 2);
    fixtures::HLine(p, 360, 680, 446, 2);
    for (int32_t x = 360; x <= 680; x += 32) fixtures::VLine(p, x, 400, 447, 2);
    fixtures::HLine(p, 360, 680, 520, 2);
    for (int32_t x = 360; x <= 680; x += 32) fixtures::VLine(p, x, 500, 520, 2);
    return fixtures::ToRaster(p, 8, 25, 230, 6);
}

CRasterImage NoisePage(int32_t width, int32_t height) {
    return fixtures::ToRaster(fixtures::DrawNoise(width, height, 300, 2463534242u), 8);
}

struct Outcome {
    int32_t detected = -1;
    int32_t erased = -1;
    uint64_t page = 0;
    double skew = 0.0;
    int32_t id = -2;
    double score = -1.0;
    double detectMs = 0.0;
    double eraseMs = 0.0;

    bool SameResult(const Outcome& o) const {
        return detected == o.detected && erased == o.erased && page == o.page && skew == o.skew && id == o.id &&
               score == o.score;
    }
};

double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The profile `text` through the five exports on `page`, matched against `store`.
Outcome ThroughExports(const CRasterImage& page, const std::string& profile, const std::string& text,
                       const std::string& store) {
    std::ofstream(profile, std::ios::binary | std::ios::trunc) << text;
    Outcome r;
    EXPECT_EQ(LoadLineTemplate(store.c_str()), 1);
    const auto t0 = std::chrono::steady_clock::now();
    r.detected = DetectFrame(page.rows, page.width, page.height, page.bitCount, 0, 0, page.width - 1, page.height - 1);
    r.detectMs = MsSince(t0);
    HostRows out(page.height, ((page.width + 31) / 32) * 4);
    const auto t1 = std::chrono::steady_clock::now();
    r.erased = EraseLine(out.table.data(), 0, page.height, &r.skew);
    r.eraseMs = MsSince(t1);
    r.page = out.Hash();
    EXPECT_TRUE(out.GuardsIntact());
    EXPECT_EQ(LineMatch(&r.id, &r.score), 1);
    FreeLineTemplate();
    return r;
}

// An empty template store: matching runs and names no template.
std::string EmptyStore() {
    const std::string path = fixtures::ProcessTempPrefix() + "extremes.tpl";
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    return path;
}

// The keys under test: every row of the key table.
std::vector<std::string> EveryKey() {
    std::vector<std::string> keys;
    for (const ProfileKey& k : ProfileKeys()) keys.emplace_back(k.name);
    return keys;
}

// Profile text: section "Parameters" with the `base` keys less `key`, then `key`.
std::string ProfileText(const ProfileOverrides& base, const std::string& key, const std::string& value) {
    std::string text = "[Parameters]\n";
    for (const auto& [k, v] : base)
        if (k != key) text += k + "=" + v + "\n";
    return text + key + "=" + value + "\n";
}

TEST(ProfileKeyExtremes, EveryKeyAtEveryExtremeThroughTheExports) {
    const std::string profile = fixtures::ProcessTempPrefix() + "extremes.ini";
    ASSERT_EQ(setenv("QUILLET_PROFILE", profile.c_str(), 1), 0);
    const std::string store = EmptyStore();
    const CRasterImage form = FormPage();
    const CRasterImage noise = NoisePage(260, 300);
    const ProfileOverrides none;
    const ProfileOverrides& ocr = *FindPreset("ocr");
    // The preset at the resolutions where its lengths scale most and least.
    ProfileOverrides ocrFine = ocr;
    ocrFine.emplace_back("PageDpi", "2400");
    ProfileOverrides ocrCoarse = ocr;
    ocrCoarse.emplace_back("PageDpi", "50");

    // A value with trailing text gives the result of the value it starts with.
    struct Value {
        const char* text;
        const char* sameAs;  // null: none
    };
    // Half the limit and 65535 reach the sums and products that the limit
    // itself may skip (a length past every page ends a test early).
    const Value values[] = {{"0", nullptr},          {"1", nullptr},           {"-1", nullptr},
                            {"2147483647", nullptr}, {"-2147483648", nullptr}, {"1073741824", nullptr},
                            {"65535", nullptr},      {"12", nullptr},          {"12abc", "12"},
                            {"2147483647px", "2147483647"}};
    struct Page {
        const char* name;
        const CRasterImage* image;
    };
    const Page pages[] = {{"form", &form}, {"noise", &noise}};
    struct Base {
        const char* name;
        const ProfileOverrides* keys;
    };
    const Base bases[] = {{"alone", &none},
                          {"over the ocr preset", &ocr},
                          {"over the ocr preset at 2400 dpi", &ocrFine},
                          {"over the ocr preset at 50 dpi", &ocrCoarse}};

    // The form's own lines are found and erased with the defaults.
    const Outcome plain = ThroughExports(form, profile, "", store);
    EXPECT_EQ(plain.detected, 1);
    EXPECT_EQ(plain.erased, 1);

    for (const std::string& key : EveryKey()) {
        for (const Base& base : bases) {
            for (const Page& page : pages) {
                std::vector<Outcome> outcomes;
                for (const Value& v : values) {
                    SCOPED_TRACE(key + "=" + v.text + " " + base.name + ", " + page.name + " page");
                    const Outcome r = ThroughExports(*page.image, profile, ProfileText(*base.keys, key, v.text), store);
                    EXPECT_TRUE(r.detected == 0 || r.detected == 1);
                    EXPECT_EQ(r.erased, r.detected);
                    EXPECT_TRUE(std::isfinite(r.skew));
                    EXPECT_EQ(r.id, -1);
                    EXPECT_EQ(r.score, 0.0);
                    if (v.sameAs != nullptr) {
                        for (size_t i = 0; i < outcomes.size(); ++i)
                            if (std::strcmp(values[i].text, v.sameAs) == 0) {
                                EXPECT_TRUE(r.SameResult(outcomes[i]));
                            }
                    }
                    outcomes.push_back(r);
                }
            }
        }
    }

    // Bridging off (RLS=2 reads as off) with slant lines kept: the lines of the
    // noise survive the skew filter, and erasure plans a crossing at most pixels
    // apart for each of thousands of them.
    const CRasterImage dense = NoisePage(1240, 1754);
    for (const char* rls : {"0", "2"}) {
        SCOPED_TRACE(std::string("RLS=") + rls + " HasSlantLine=1, dense noise");
        const Outcome r = ThroughExports(dense, profile,
                                         std::string("[Parameters]\nRLS=") + rls + "\nHasSlantLine=1\n", store);
        EXPECT_EQ(r.detected, 1);
        EXPECT_EQ(r.erased, 1);
        EXPECT_LE(r.eraseMs, 5.0 * r.detectMs) << "detection " << r.detectMs << " ms, erasure " << r.eraseMs << " ms";
    }
    ASSERT_EQ(unsetenv("QUILLET_PROFILE"), 0);
}

}  // namespace
