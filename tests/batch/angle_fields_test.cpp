/*
 * Cuts lines of text into angle fields and compares the pieces with the expected strings.
 * split_angle_fields fills an AngleFields with a count and byte ranges into the caller's line, and
 * its return value tells whether the line fitted. The texts helper turns those ranges back into
 * strings, so it needs the same line that was split.
 */
#include "batch/angle_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// When fits is false the first three fields are still expected. One separator may follow the third
// field, as in "45,30,30,", but "1,2,3,," no longer fits.
struct SplitCase {
    std::string line;
    std::vector<std::string> fields;
    bool fits = true;  // at most three fields
};

// Ranges are half-open: in "45,30" the second field is 3 to 5, giving substr(3, 2). An empty field
// has begin equal to end.
std::vector<std::string> texts(const std::string& line, const AngleFields& fields) {
    std::vector<std::string> result;
    for (int n = 0; n < fields.count; ++n)
        result.push_back(line.substr(fields.field[n].begin, fields.field[n].end - fields.field[n].begin));
    return result;
}

// Some literals are split after \xB0 because a hex escape would otherwise swallow the digits that
// follow it.
TEST(AngleFields, SeparatorsBlanksAndEmptyFields) {
    // clang-format off
    const SplitCase cases[] = {
        {"45,30,30",                {"45", "30", "30"}},
        {"45 30 30",                {"45", "30", "30"}},
        {"45:30:30",                {"45", "30", "30"}},
        {"45;30;30",                {"45", "30", "30"}},
        {"45\t30\t30",              {"45", "30", "30"}},
        {"45\xC2\xB0" "30'30\"",    {"45", "30", "30"}},
        {"45\xC2\xB0" "30'30''",    {"45", "30", "30"}},   // '' is one seconds mark
        {"45\xC2\xB0 30' 30\"",     {"45", "30", "30"}},
        {"  45   30  ",             {"45", "30"}},
        {"45 , 30",                 {"45", "30"}},         // blanks around a separator belong to it
        {"45 ,30 ;  30",            {"45", "30", "30"}},
        {"45,,30",                  {"45", "", "30"}},     // nothing between two separators: an empty field
        {"45\t\t30",                {"45", "", "30"}},
        {",30",                     {"", "30"}},
        {", ,",                     {"", ""}},
        {"45,30,30,",               {"45", "30", "30"}},   // a separator at the end makes no field
        {"45\xC2\xB0",              {"45"}},
        {"",                        {}},
        {"    ",                    {}},
        {"&H2D,1.5E1,30!",          {"&H2D", "1.5E1", "30!"}},
        {"45N 30E",                 {"45N", "30E"}},       // letters stay in their field, for the entry to refuse
        {"45\xC2x 1\xC2",           {"45\xC2x", "1\xC2"}}, // C2h without B0h is no degree sign
        {"4\xB0" "5",               {"4\xB0" "5"}},
        {"1,2,3,4",                 {"1", "2", "3"}, false},
        {"1 2 3 4",                 {"1", "2", "3"}, false},
        {"1,2,3,,",                 {"1", "2", "3"}, false},
        {"45\xC2\xB0" "30'30\"1",   {"45", "30", "30"}, false},
    };
    // clang-format on
    for (const SplitCase& c : cases) {
        AngleFields fields;
        bool fits = split_angle_fields(reinterpret_cast<const uint8_t*>(c.line.data()), c.line.size(), fields);
        EXPECT_EQ(fits, c.fits) << c.line;
        EXPECT_EQ(texts(c.line, fields), c.fields) << c.line;
    }
}

TEST(AngleFields, ControlBytesAreMarkedInTheirField) {
    // The zero byte is appended as a char, since a literal converted to a string would end at it.
    // The blank before 7 opens a fourth field, so the split returns false while the count stays at
    // three.
    const std::string line = std::string("45\x01,30\r,3") + '\0' + " 7";
    AngleFields fields;
    ASSERT_FALSE(split_angle_fields(reinterpret_cast<const uint8_t*>(line.data()), line.size(), fields));
    ASSERT_EQ(fields.count, 3);
    EXPECT_TRUE(fields.field[0].control_byte);
    EXPECT_TRUE(fields.field[1].control_byte);
    EXPECT_TRUE(fields.field[2].control_byte);
    const std::string clean = "45,30,30";
    // Reuses the fields marked above, so marks left over from the previous split would show.
    ASSERT_TRUE(split_angle_fields(reinterpret_cast<const uint8_t*>(clean.data()), clean.size(), fields));
    for (int n = 0; n < fields.count; ++n) EXPECT_FALSE(fields.field[n].control_byte);
}

}  // namespace
