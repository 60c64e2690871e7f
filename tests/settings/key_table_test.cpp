// The key table: one row per field of the settings record, rows that agree with
// themselves, the reading rules its columns give, and the README's key tables,
// which must name every key with its value.
#include "settings/key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile.h"
#include "settings/profile_settings.h"

namespace {

// Every field of the record differs from every other; the table's size check
// counts them, so each field has exactly one row.
TEST(KeyTable, EveryFieldHasOneRowAndEveryNameOneKey) {
    const KeyRows rows = ProfileKeys();
    for (const ProfileKey* a = rows.begin(); a != rows.end(); ++a) {
        SCOPED_TRACE(a->name);
        for (const ProfileKey* b = a + 1; b != rows.end(); ++b) {
            EXPECT_FALSE(a->field == b->field) << b->name;
            EXPECT_FALSE(SameProfileName(a->name, b->name)) << b->name;
        }
        EXPECT_EQ(&KeyOf(a->field), a);
        EXPECT_EQ(FindKey(a->name), a);
    }
    EXPECT_EQ(FindKey("maxgap"), &KeyOf(&ProfileSettings::maxGap));
    EXPECT_EQ(FindKey("MaxGapp"), nullptr);
}

TEST(KeyTable, RowsAgreeWithThemselves) {
    for (const ProfileKey& k : ProfileKeys()) {
        SCOPED_TRACE(k.name);
        EXPECT_STREQ(k.section, kProfileSection);
        EXPECT_NE(std::string(k.description), "");
        EXPECT_LE(k.min, k.defaultValue);
        EXPECT_GE(k.max, k.defaultValue);
        if (k.type == KeyType::kSwitch) {
            EXPECT_EQ(k.min, 0);
            EXPECT_EQ(k.max, 1);
            EXPECT_EQ(k.dpi, DpiScaling::kNone);
        }
        // Behaviour beyond the defaults is off when its key is missing.
        if (k.group == KeyGroup::kBeyond) {
            EXPECT_EQ(k.defaultValue, 0);
        }
        // The preset's value is one the key takes as written.
        if (k.ocr != nullptr) {
            const int32_t v = KeyValue(k, k.ocr);
            EXPECT_EQ(std::to_string(v), k.ocr);
        }
    }
}

// Each row fills its own field: a value other than the default for one key
// leaves every other field at its default.
TEST(SettingsFromProfile, EachKeyFillsItsFieldOnly) {
    const ProfileSettings defaults = DefaultSettings();
    for (const ProfileKey& k : ProfileKeys()) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(defaults.*k.field, k.defaultValue);
        const int32_t v = k.type == KeyType::kSwitch ? 1 - k.defaultValue : std::min(k.max, k.defaultValue + 7);
        CProfileFile profile;
        profile.Override(kProfileSection, k.name, std::to_string(v));
        const ProfileSettings s = SettingsFromProfile(profile);
        for (const ProfileKey& other : ProfileKeys())
            EXPECT_EQ(s.*other.field, &other == &k ? v : other.defaultValue) << other.name;
    }
}

TEST(SettingsFromProfile, ValuesAsTheRowsRead) {
    struct Case {
        const char* text;
        int32_t ProfileSettings::*field;
        int32_t want;
    } cases[] = {
        {"", &ProfileSettings::valleyGrayDepth, 30},                       // missing: the default
        {"ValleyGrayDepth=", &ProfileSettings::valleyGrayDepth, 0},        // the text reader: empty is 0
        {"MaxGap=", &ProfileSettings::maxGap, 15},                         // the integer reader: empty is missing
        {"MaxGap=-3", &ProfileSettings::maxGap, -3},                       // the parameters take any number
        {"maxgap = \" 7x\"", &ProfileSettings::maxGap, 7},                 // any case, quotes, trailing text
        {"RLS=", &ProfileSettings::rls, 0},                                // a switch on by default, empty: off
        {"RLS=yes", &ProfileSettings::rls, 0},                             // only "1" is on
        {"GlyphChainSize=-5", &ProfileSettings::glyphChainSize, 0},        // below the range: the default
        {"PageDpi=10", &ProfileSettings::pageDpi, 300},                    // outside 50 .. 2400: 300
        {"PageDpi=0", &ProfileSettings::pageDpi, 300},
        {"PageDpi=2400", &ProfileSettings::pageDpi, 2400},
        {"HorEraseQuality=1001", &ProfileSettings::horEraseQuality, 0},    // above 1000: off
        {"HorEraseQuality=1000", &ProfileSettings::horEraseQuality, 1000},
        {"MinVerEraseSpan=2147483648", &ProfileSettings::minVerEraseSpan, 2147483647},  // saturates
        {"[Other]\nAlignByVote=1", &ProfileSettings::alignByVote, 0},      // another section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CProfileFile profile;
        profile.LoadText(std::string(c.text).find('[') == 0 ? std::string(c.text)
                                                           : "[Parameters]\n" + std::string(c.text) + "\n");
        EXPECT_EQ(SettingsFromProfile(profile).*c.field, c.want);
    }
}

// The cells of the rows of README's key tables (tables whose first header cell is
// "key"): key name, then the value column.
std::vector<std::pair<std::string, std::string>> ReadmeKeyRows() {
    std::ifstream in(std::string(QUILLET_SOURCE_DIR) + "/README.md");
    EXPECT_TRUE(in.good());
    std::vector<std::pair<std::string, std::string>> rows;
    bool inKeyTable = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("|", 0) != 0) {
            inKeyTable = false;
            continue;
        }
        std::vector<std::string> cells;
        size_t from = 1;
        for (size_t bar = line.find('|', from); bar != std::string::npos; bar = line.find('|', from)) {
            std::string cell = line.substr(from, bar - from);
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
            from = bar + 1;
        }
        if (cells.size() < 2) continue;
        if (cells[0] == "key") {
            inKeyTable = true;
        } else if (inKeyTable && cells[0].rfind("---", 0) != 0) {
            rows.emplace_back(cells[0], cells[1]);
        }
    }
    return rows;
}

// A cell holds `value` when it is the value, or starts with it before a space
// ("0 (listed, off)").
bool CellHolds(const std::string& cell, const std::string& value) {
    return cell == value || cell.rfind(value + " ", 0) == 0;
}

TEST(KeyTable, ReadmeNamesEveryKeyWithItsValues) {
    const auto readme = ReadmeKeyRows();
    ASSERT_FALSE(readme.empty());
    auto documented = [&](const std::string& name, const std::string& value) {
        return std::any_of(readme.begin(), readme.end(),
                           [&](const auto& row) { return row.first == name && CellHolds(row.second, value); });
    };
    for (const ProfileKey& k : ProfileKeys()) {
        SCOPED_TRACE(k.name);
        // The defaults' table gives the default, the preset's table the preset's
        // value; the resolution is the page's.
        if (k.group == KeyGroup::kDefaults) {
            EXPECT_TRUE(documented(k.name, std::to_string(k.defaultValue)));
        }
        if (k.ocr != nullptr) {
            EXPECT_TRUE(documented(k.name, k.ocr));
        }
        if (k.group == KeyGroup::kResolution) {
            EXPECT_TRUE(documented(k.name, "(the page's)"));
        }
    }
    for (const auto& row : readme) {
        SCOPED_TRACE(row.first);
        EXPECT_NE(FindKey(row.first), nullptr) << "README documents a key the table does not hold";
    }
}

}  // namespace
