#include "batch/angle_rows.h"

#include <gtest/gtest.h>

#include <cstring>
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

    // The output line as the filter writes it, or "!" and the message.
    static std::string outcome(const std::string& text) {
        std::vector<uint8_t> line(text.begin(), text.end());
        AngleRow row = convert_angle_row(line.data(), text.size());
        EXPECT_EQ(std::string(line.begin(), line.end()), text) << "the line is only read";
        switch (row.kind) {
        case AngleRow::Kind::Empty: return "";
        case AngleRow::Kind::Comment: return text;
        case AngleRow::Kind::Value: {
            std::string shown;
            for (int n = 0; n < row.count; ++n) {
                char digits[angle_text_room];
                if (n > 0) shown += ' ';
                shown.append(digits, decimal_degrees_text(row.value[n], digits));
            }
            return shown + text.substr(row.kept_from);
        }
        case AngleRow::Kind::Refused: {
            char message[row_message_room];
            return "!" + std::string(message, row_message(row, line.data(), message));
        }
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
        {"45:30:30\r",                "!control character 0Dh"},  // the filter takes the CR off; inside a line it is no blank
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

// Rows of numbers, separators and exponent letters alone are read in a
// pass of their own; at its edges (an E it does not take, a fourth field,
// a field too long, empty fields) the rows read as every other row does.
TEST_P(AngleRows, PlainRowsReadAsAnyRow) {
    // clang-format off
    const RowCase cases[] = {
        {"1E2 0 0",                   "100"},
        {"1.E1 30",                   "10.5"},
        {"-1E-2 30",                  ".49"},
        {"26E 0 0",                   "26"},                // an E at a field's end is the entry's
        {"26e,30",                    "26.5"},
        {"1D2 30",                    "100.5"},
        {"+E5",                       "0"},
        {"1E2E 0",                    "!field 1 ('1E2E'): Redo from start"},
        {"1-E5",                      "!field 1 ('1-E5'): Redo from start"},
        {"45 30 30 0",                "!more than three fields for one angle"},
        {"45,,30",                    "45.00834"},
        {",,30",                      "8.333334E-03"},
        {"45 , 30",                   "45.5"},
        {"45 ,",                      "45"},
        {"45,30,30,",                 "45.50834"},          // a separator at the end makes no field
        {"45;30:30",                  "45.50834"},
        {"\t45\t30\t",                ".7583333"},          // a tab at the start makes an empty field
        {std::string(256, '0') + " 0", "!field 1 ('" + std::string(40, '0') + "...'): longer than the 255 characters an entry holds"},
    };
    // clang-format on
    for (const RowCase& c : cases) EXPECT_EQ(outcome(c.line), c.outcome) << c.line;
}

TEST_P(AngleRows, RefusalsCarryTheDialoguesMessage) {
    // clang-format off
    const RowCase cases[] = {
        {"abc",                       "!field 1 ('abc'): Redo from start"},
        {"12abc",                     "!field 1 ('12abc'): Redo from start"},
        {"1.2.3",                     "!field 1 ('1.2.3'): Redo from start"},
        {"0 5-3",                     "!field 2 ('5-3'): Redo from start"},
        {"45Nx 30",                   "!field 1 ('45Nx'): Redo from start"},  // a letter beside text is text
        {"Nord 3",                    "!field 1 ('Nord'): Redo from start"},
        {"NE 40",                     "!field 1 ('NE'): Redo from start"},
        {"1E40",                      "!field 1 ('1E40'): Overflow"},
        {"0 3.40282357E38",           "!field 2 ('3.40282357E38'): Overflow"},
        {"1.5% 0 0",                  "!field 1 ('1.5%'): Type mismatch"},
        {"0 40000%",                  "!field 2 ('40000%'): Type mismatch"},
        {"1 1E2% 1E40",               "!field 2 ('1E2%'): Type mismatch"},  // the first refused field decides
        {"3.4028235E38 1E33",         "!Overflow"},                          // the formula's result
        {"-3.4028235E+38 -1E+33",     "!Overflow"},
        {"10 0 0 N 1E40 0 0 E",       "!field 4 ('1E40'): Overflow"},       // fields count over the line
        {"45\xC3\xA9",                 "!field 1 ('45\\xC3\\xA9'): Redo from start"},  // bytes shown as \xHH
        {std::string(50, 'x'),        "!field 1 ('" + std::string(40, 'x') + "...'): Redo from start"},
    };
    // clang-format on
    for (const RowCase& c : cases) EXPECT_EQ(outcome(c.line), c.outcome) << c.line;
}

TEST_P(AngleRows, HemisphereLettersAndWrittenMarks) {
    // clang-format off
    const RowCase cases[] = {
        {"40\xC2\xB0" "26'46\"N",               "40.44611"},
        {"79\xC2\xB0" "58'56\"W",               "-79.98222"},   // S and W negate the dialogue's value
        {"40 26 46 N",                          "40.44611"},
        {"N 40 26 46",                          "40.44611"},
        {"N40 26 46",                           "40.44611"},
        {"40:26:46N",                           "40.44611"},
        {"40.44611N",                           "40.44611"},
        {"n40 26 46",                           "40.44611"},    // either case
        {"33 52 04 S",                          "-33.86778"},
        {"151 12 26 E",                         "151.2072"},
        {"E151 12 26",                          "151.2072"},    // a leading E is East, no exponent
        {"-12 30 0 W",                          "!field 1 ('-12'): a hemisphere letter and a sign for one angle"},
        {"0 -30 0 S",                           ".5"},          // the sign of the degrees only is the letter's
        {"0 0 0 S",                             "0"},           // 0 stays 0
        {"40\xC2\xB0" "26\xE2\x80\xB2" "46\xE2\x80\xB3N", "40.44611"},   // prime, double prime
        {"40\xC2\xBA" "26'46\"",                "40.44611"},    // masculine ordinal
        {"40\xCB\x9A" "26'46\"",                "40.44611"},    // ring above
        {"40\xC2\xB0" "26\xE2\x80\x99" "46\xE2\x80\x9D", "40.44611"},   // the quotation marks of word processors
        {"40\xC2\xB0" "26'46''",                "40.44611"},    // two apostrophes
        {"40d26'46\"N",                         "40.44611"},
        {"40d26m46sN",                          "40.44611"},
        {"40d 26m 46s N",                       "40.44611"},
        {"40D26m",                              "40.43333"},
        {"46s",                                 "1.277778E-02"}, // glued to digits, s is the seconds mark
        {"40 26 46 s",                          "-40.44611"},   // apart, the hemisphere
        {"30\xE2\x80\xB2",                      ".5"},          // a written mark gives its place
        {"45\xC2\xB0" "30\"",                   "45.00834"},
        {"26'46\"",                             ".4461111"},
    };
    // clang-format on
    for (const RowCase& c : cases) EXPECT_EQ(outcome(c.line), c.outcome) << c.line;
}

TEST_P(AngleRows, ExponentLettersKeepTheEntrysReadingOutsideAWrittenAngle) {
    // clang-format off
    const RowCase cases[] = {
        {"1D2",                  "100"},          // D between digits: the entry's exponent
        {"1D2 30 0",             "100.5"},
        {"1d2 30'",              "100.5"},        // one ASCII mark alone is a separator, as before
        {"1d30m",                "1.5"},          // in a written angle, the degree mark
        {"1D2 30m",              "!field 3 ('30'): marks out of order"},  // 1 degree, 2 and 30 minutes
        {"26E",                  "26"},           // glued after digits: the entry's exponent
        {"40 26E",               "40.43333"},
        {"40 26E N",             "!two hemisphere letters for one angle"},  // written: 26 East
        {"1.5E1 30",             "15.5"},         // E before digits is an exponent always
        {"1.5E1 30' 12\"",       "15.50333"},
        {"1E+2 0 0 N",           "100"},
        {"E5",                   "5"},            // once 0 (an empty number's exponent), now East
        {"45'30'30",             "45.50834"},     // ASCII marks of one kind are separators
        {"45\xC2\xB0" "30\xC2\xB0" "30", "45.50834"},
        {"30'",                  "30"},
        {"&H2D 30'",             "45.5"},         // a radix number's letters are its digits
        {"&H2DN 30",             "!field 1 ('&H2DN'): Redo from start"},
    };
    // clang-format on
    for (const RowCase& c : cases) EXPECT_EQ(outcome(c.line), c.outcome) << c.line;
}

TEST_P(AngleRows, TwoAnglesOnALineAndTheirRefusals) {
    // clang-format off
    const RowCase cases[] = {
        {"40\xC2\xB0" "26'46\"N 79\xC2\xB0" "58'56\"W", "40.44611 -79.98222"},
        {"N40 26 46 W79 58 56",                       "40.44611 -79.98222"},
        {"40:26:46N,79:58:56W",                       "40.44611 -79.98222"},
        {"40 26 46 N 79 58 56 W",                     "40.44611 -79.98222"},
        {"40\xC2\xB0" "26' 79\xC2\xB0" "58'",         "40.43333 79.96667"},   // a degree mark after minutes
        {"40 26 46 79 58 56",                         "!more than three fields for one angle"},
        {"45N 30 0",                                  "!a hemisphere letter for one of two angles only"},
        {"1 N 2 S 3 E",                               "!more than two angles on a line"},
        {"40 26 46 N S",                              "!two hemisphere letters for one angle"},
        {"N 40 N",                                    "!two hemisphere letters for one angle"},
        {"N",                                         "!a hemisphere letter without an angle"},
        {"40\xC2\xB0" "26\"30'",                      "!field 3 ('30'): marks out of order"},
        {"1 2 3 4",                                   "!more than three fields for one angle"},
    };
    // clang-format on
    for (const RowCase& c : cases) EXPECT_EQ(outcome(c.line), c.outcome) << c.line;
}

TEST_P(AngleRows, CommentsAndBytesThatAreNoText) {
    // clang-format off
    const RowCase cases[] = {
        {"# site list, WGS84",             "# site list, WGS84"},   // copied as it is
        {"   #",                           "   #"},
        {"40 26 46 N  # Pittsburgh",       "40.44611  # Pittsburgh"},
        {"45 30 # x 1E40",                 "45.5 # x 1E40"},
        {"1.5# 0",                         "1.5"},                  // glued to a number, the entry's suffix
        {"45,#",                           "45"},                   // after a separator, an empty number's suffix
        {"45\x01",                         "!control character 01h"},
        {"45 # \x01",                      "45 # \x01"},
        {"1\xFE" "2",                      "!byte FEh, which the dialogue takes as a key, not as text"},
        {std::string(255, '0') + "1",      "!field 1 ('" + std::string(40, '0') + "...'): longer than the 255 characters an entry holds"},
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
    EXPECT_EQ(outcome("1E40"), "!field 1 ('1E40'): Overflow");
    EXPECT_EQ(outcome("215 32 53"), "215.548");
    EXPECT_EQ(arithmetic_control(), start_control_word);
}

// The batch writes each result straight into its output block: the
// display's text without its blank for a plus sign, and no byte before the
// text touched, for each sign and form.
TEST_P(AngleRows, ResultsWrittenInPlace) {
    // clang-format off
    const uint32_t values[] = {
        0x42360000,  // 45.5
        0xC1380000,  // -11.5
        0x00000000,  // 0
        0x80000000,  // -0
        0x4B189680,  // 1E+07
        0xCB189680,  // -1E+07
        0x00000001,  // the least subnormal
        0x7F7FFFFF,  // the largest Single
        0x3A9D4952,  // .0012
    };
    // clang-format on
    for (uint32_t bits : values) {
        std::string shown = format_single(Single{bits});
        if (shown[0] == ' ') shown.erase(0, 1);
        char block[angle_text_room + 1];
        std::memset(block, '|', sizeof block);
        size_t length = decimal_degrees_text(Single{bits}, block + 1);
        EXPECT_EQ(std::string(block + 1, length), shown) << std::hex << bits;
        EXPECT_EQ(block[0], '|') << std::hex << bits;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AngleRows, testing::ValuesIn(test_engines::built), test_engines::name);

}  // namespace
