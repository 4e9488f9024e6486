#include "batch/written_angle.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// "[begin,end)" for each field, or "no" when the line is not a plain one.
// The line is read from a block of exactly its bytes, so that a read past
// its end shows under the address sanitizer.
std::string plain_fields(const std::string& text) {
    std::vector<uint8_t> line(text.begin(), text.end());
    PlainAngle angle;
    if (!read_plain_angle(line.data(), line.size(), angle)) return "no";
    std::string shown;
    for (int n = 0; n < angle.fields; ++n)
        shown += "[" + std::to_string(angle.place[n].begin) + "," + std::to_string(angle.place[n].end) + ")";
    return shown;
}

struct PlainCase {
    std::string line;
    std::string fields;
};

TEST(PlainAngles, FieldsAndTheLinesThatAreNone) {
    const std::string blanks60(60, ' ');
    // clang-format off
    const PlainCase cases[] = {
        {"",                            ""},
        {"   ",                         ""},
        {"122 23 46",                   "[0,3)[4,6)[7,9)"},
        {"-9.00E+00 3.7E+01 2.18871E+01", "[0,9)[10,17)[18,29)"},  // two steps of 16 bytes that overlap
        {",30",                         "[0,0)[1,3)"},            // an empty field before a separator
        {" , ,5",                       "[1,1)[3,3)[4,5)"},
        {"45 , 30",                     "[0,2)[5,7)"},            // blanks around a separator are its own
        {"45,30,30,",                   "[0,2)[3,5)[6,8)"},       // none after the last separator
        {"\t45\t30",                    "[0,0)[1,3)[4,6)"},
        {"1.E1 2e-3",                   "[0,4)[5,9)"},
        {"1E5E3 0",                     "[0,5)[6,7)"},            // the entry refuses it, not the reader
        {"E5",                          "no"},                    // a letter first
        {"1 E5",                        "no"},
        {"26E",                         "no"},                    // an E last is left to the full reading
        {"1EE5",                        "no"},
        {"45 30 30 0",                  "no"},                    // a fourth field
        {"45,,30,",                     "[0,2)[3,3)[4,6)"},
        {",,,",                         "[0,0)[1,1)[2,2)"},
        {",,,,",                        "no"},
        {"45 30N",                      "no"},
        {"45 # note",                   "no"},
        {"45\x01",                      "no"},
        {"45\xFE",                      "no"},
        {"45\xC2\xB0",                  "no"},
        {"123456789012345 6",           "[0,15)[16,17)"},         // across the first 16 bytes
        {blanks60 + "1234",             "[60,64)"},               // the longest line read by masks
        {blanks60 + "12345",            "[60,65)"},               // and the shortest read a byte at a time
        {blanks60 + "123x",             "no"},
        {std::string(256, '1'),         "no"},                    // longer than an entry holds
    };
    // clang-format on
    for (const PlainCase& c : cases) EXPECT_EQ(plain_fields(c.line), c.fields) << "'" << c.line << "'";
}

// Lines of up to 64 bytes are read by bit masks, longer ones a byte at a
// time: blanks after a line change none of its fields, so each random line
// read as it is and with blanks to 80 bytes goes through both readings,
// which must agree.
TEST(PlainAngles, ShortAndLongReadingsAgree) {
    const std::string alphabet = "0123456789.+-Ee ,;:\t xD#";
    std::mt19937 random(33);  // a fixed seed: the same lines each run
    int plain = 0;
    for (int n = 0; n < 40000; ++n) {
        std::string line;
        size_t length = random() % 65;
        // Mostly digits and blanks, as real lines are, so that many are plain.
        for (size_t i = 0; i < length; ++i) {
            auto pick = static_cast<uint32_t>(random() % 100);
            line += pick < 55   ? static_cast<char>('0' + pick % 10)
                    : pick < 75 ? ' '
                                : alphabet[pick % alphabet.size()];
        }
        std::string short_reading = plain_fields(line);
        ASSERT_EQ(short_reading, plain_fields(line + std::string(80 - length, ' '))) << "'" << line << "'";
        plain += short_reading != "no";
    }
    // Both outcomes are met often enough to mean something.
    EXPECT_GT(plain, 4000);
    EXPECT_LT(plain, 36000);
}

}  // namespace
