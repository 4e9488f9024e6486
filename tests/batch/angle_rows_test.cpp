#include "batch/angle_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engines.h"

namespace {

// The unit alone, as the batch filter starts it: no stand-in PC.
class AngleRows : public testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        previous_ = engine_in_use();
        start_arithmetic_unit(GetParam());
    }
    void TearDown() override { start_arithmetic_unit(previous_); }

    // The output line, or "!" and the message.
    static std::string outcome(const std::string& text) {
        std::vector<uint8_t> line(text.begin(), text.end());
        line.push_back('\n');  // the byte after the line, as the filter holds it
        AngleRow row = convert_angle_row(line.data(), text.size());
        EXPECT_EQ(std::string(line.begin(), line.end() - 1), text) << "the line is given back as it was";
        EXPECT_EQ(line.back(), '\n');
        switch (row.kind) {
        case AngleRow::Kind::Empty: return "";
        case AngleRow::Kind::Value: {
            char shown[angle_text_room];
            return std::string(shown, decimal_degrees_text(row.value, shown));
        }
        case AngleRow::Kind::Refused: return std::string("!") + refusal_text(row.refusal);
        }
        return "?";
    }

private:
    EngineKind previous_ = EngineKind::Software;
};

struct RowCase {
    std::string line;
    std::string outcome;
};

TEST_P(AngleRows, ValuesAreTheDialoguesDigits) {
    // clang-format off
    const RowCase cases[] = {
        {"45 30 30",                  "45.50834"},
        {"45\xC2\xB0" "30'30\"",      "45.50834"},
        {"45:30:30\r",                "!Redo from start"},  // the filter takes the CR off; inside a line it is no blank
        {"-12,30,0",                  "-11.5"},             // minutes and seconds are added whatever the sign
        {"215 32 53",                 "215.548"},           // extended intermediates, one rounding
        {"94 20 48",                  "94.34666"},
        {"12 30 36",                  "12.51"},
        {"0 0 5.4",                   ".0015"},
        {"45",                        "45"},                // missing fields are 0
        {"45,30",                     "45.5"},
        {",30",                       ".5"},
        {"0 10",                      ".1666667"},
        {"1E7",                       "1E+07"},
        {"&H2D",                      "45"},
        {"&HFFFF",                    "-1"},
        {"&O17 0 0",                  "15"},
        {"&H 10",                     ".1666667"},          // a blank ends the field: &H alone is 0
        {"1.5E1 30! 1D2",             "15.52778"},
        {"12% 0 0",                   "12"},
        {"-0",                        "0"},
        {"0 0 1E-38",                 "2.777374E-42"},      // a subnormal result
        {"0 0 1E-42",                 "0"},
        {"3.4028235E38 1E32",         "3.402823E+38"},
        {"3.4E+38 0 3.4E+38",         "3.400944E+38"},
        {"3.05E+38",                  "3.05E+38"},
        {std::string(254, '0') + "1", "1"},                 // the longest field an entry holds
    };
    // clang-format on
    for (const RowCase& c : cases) EXPECT_EQ(outcome(c.line), c.outcome) << c.line;
}

TEST_P(AngleRows, RefusalsCarryTheDialoguesMessage) {
    // clang-format off
    const RowCase cases[] = {
        {"abc",                       "!Redo from start"},
        {"45N 30 0",                  "!Redo from start"},  // a hemisphere letter
        {"12abc",                     "!Redo from start"},
        {"1.2.3",                     "!Redo from start"},
        {"5-3",                       "!Redo from start"},
        {"1 2 3 4",                   "!Redo from start"},  // more than three fields
        {"45\x01",                    "!Redo from start"},  // a control byte
        {std::string(255, '0') + "1", "!Redo from start"},  // longer than an entry holds
        {"1E40",                      "!Overflow"},
        {"0 3.40282357E38",           "!Overflow"},
        {"1.5% 0 0",                  "!Type mismatch"},
        {"0 40000%",                  "!Type mismatch"},
        {"1 1E2% 1E40",               "!Type mismatch"},    // the first refused field decides
        {"1E40 \x01",                 "!Redo from start"},  // ... but text no entry holds refuses the line first
        {"3.4028235E38 1E33",         "!Overflow"},         // the formula's result
        {"-3.4028235E+38 -1E+33",     "!Overflow"},
    };
    // clang-format on
    for (const RowCase& c : cases) EXPECT_EQ(outcome(c.line), c.outcome) << c.line;
}

TEST_P(AngleRows, EmptyLinesAndRowsAfterARefusal) {
    EXPECT_EQ(outcome(""), "");
    EXPECT_EQ(outcome("   "), "");
    // A refused row leaves nothing behind: not the intercept, not a fault.
    EXPECT_EQ(outcome("3.4028235E38 1E33"), "!Overflow");
    EXPECT_EQ(outcome("45 30 30"), "45.50834");
    EXPECT_EQ(outcome("1E40"), "!Overflow");
    EXPECT_EQ(outcome("215 32 53"), "215.548");
    EXPECT_EQ(arithmetic_control(), start_control_word);
}

INSTANTIATE_TEST_SUITE_P(Engines, AngleRows, testing::ValuesIn(test_engines::built), test_engines::name);

}  // namespace
