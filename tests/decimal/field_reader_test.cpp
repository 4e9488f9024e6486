// The reader of numeric entry: its one-pass reading of the usual form and
// its full reading of every form give the same record wherever the first
// takes a text, and the first leaves every other text to the second.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "decimal/field_reader.h"
#include "decimal/field_reader_internal.h"

using namespace field_reader_internal;

// How a record shows in a failure (gtest finds it beside the type).
void PrintTo(const FieldRecord& r, std::ostream* out) {
    *out << "{radix " << int{r.radix} << ", minus " << r.minus_sign << ", plain " << r.plain_integer
         << ", fits 32 " << r.int_fits_32_bits << ", too wide " << r.too_wide << ", suffix " << int{r.suffix}
         << ", terminator " << int{r.terminator} << ", digits " << r.digits << " x 10^" << r.digit_power
         << ", number end " << r.number_end << ", terminator at " << r.terminator_position << "}";
}

namespace {

const uint8_t* bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.c_str()); }

// clang-format off
// A field as typed, whether the one-pass reading takes it, and the digits
// and power of ten the record holds (either reading).
struct Field {
    const char* text;
    bool usual;
    uint64_t digits;
    int32_t digit_power;
};
const std::vector<Field> fields = {
    // text                          usual  digits                 power
    {"0",                            true,  0,                     0},
    {"7",                            true,  7,                     0},
    {"-45",                          true,  45,                    0},
    {"+30",                          true,  30,                    0},
    {"00012",                        true,  12,                    0},
    {"4294967295",                   true,  4294967295,            0},
    {"4294967296",                   true,  4294967296,            0},
    {"123456789012345678",           true,  123456789012345678,    0},
    {"12.5",                         true,  125,                   -1},
    {"-0.25",                        true,  25,                    -2},
    {".5",                           true,  5,                     -1},
    {"5.",                           true,  5,                     0},
    {"0.000001",                     true,  1,                     -6},
    {"1E5",                          true,  1,                     5},
    {"1e-5",                         true,  1,                     -5},
    {"2.5D+3",                       true,  25,                    2},
    {"3.4E38",                       true,  34,                    37},
    {"1E9999",                       true,  1,                     9999},
    {"7,",                           true,  7,                     0},
    {"12.5,3",                       true,  125,                   -1},
    // Left to the full reading:
    {"1234567890123456789",          false, 123456789012345678,    1},
    {"0000000000000000001",          false, 1,                     0},
    {"1E12345",                      false, 1,                     12345},
    {"1E99999",                      false, 1,                     32767},
    {" 45",                          false, 45,                    0},
    {"45 ",                          false, 45,                    0},
    {"4 5",                          false, 45,                    0},
    {"1 . 5",                        false, 15,                    -1},
    {"1.5.5",                        false, 15,                    -1},
    {"..5",                          false, 0,                     0},
    {"12%",                          false, 12,                    0},
    {"1.5!",                         false, 15,                    -1},
    {"12abc",                        false, 12,                    0},
    {"-",                            false, 0,                     0},
    {"",                             false, 0,                     0},
    {"E5",                           false, 0,                     5},
    {"&H1F",                         false, 0x1F,                  0},
    {"&O17",                         false, 017,                   0},
    {"&777",                         false, 0777,                  0},
    {"&HFFFFFFFFF",                  false, 0,                     0},
};
// clang-format on

TEST(FieldReader, BothReadingsGiveTheSameRecord) {
    for (const Field& f : fields) {
        std::string line = f.text;
        SCOPED_TRACE("field \"" + line + "\"");
        FieldRecord full = read_field_in_full(bytes(line), 0);
        FieldRecord usual;
        bool taken = read_usual_field(bytes(line), 0, usual);
        EXPECT_EQ(taken, f.usual);
        if (taken) {
            EXPECT_EQ(usual, full);
        }
        // The reader's answer is the one of them that serves.
        EXPECT_EQ(read_field(bytes(line), 0), full);
        EXPECT_EQ(full.digits, f.digits);
        EXPECT_EQ(full.digit_power, f.digit_power);
    }
}

TEST(FieldReader, AFieldFurtherOnInTheLineReadsAsAtItsStart) {
    for (const Field& f : fields) {
        std::string field = f.text;
        std::string line = "99," + field;
        SCOPED_TRACE("field \"" + field + "\" after 99,");
        FieldRecord alone = read_field(bytes(field), 0);
        FieldRecord after = read_field(bytes(line), 3);
        alone.number_end += 3;
        alone.terminator_position += 3;
        EXPECT_EQ(after, alone);
    }
}

// A field given as a count of bytes reads as the 0-ended line of those
// bytes, and nothing after them is read: the bytes that follow here would
// extend the number, and the field sits at the end of a buffer of its own
// size, so a read past it is a fault the sanitizer reports.
TEST(FieldReader, AFieldOfCountedBytesReadsAsItsLine) {
    for (const Field& f : fields) {
        std::string field = f.text;
        FieldRecord line = read_field(bytes(field), 0);
        for (const char* follower : {"9", "E5", ".5", "%", " ", "abc"}) {
            SCOPED_TRACE("field \"" + field + "\" before \"" + follower + "\"");
            std::string row = field + follower;
            EXPECT_EQ(read_field_of_bytes(bytes(row), field.size()), line);
        }
        SCOPED_TRACE("field \"" + field + "\" alone in its buffer");
        std::vector<uint8_t> exact(field.begin(), field.end());
        EXPECT_EQ(read_field_of_bytes(exact.data(), exact.size()), line);
    }
    // Long fields, blanks before the number: 254 bytes, and 304.
    for (size_t blanks : {250, 300}) {
        std::string field = std::string(blanks, ' ') + "12.5";
        SCOPED_TRACE(std::to_string(blanks) + " blanks before 12.5");
        std::vector<uint8_t> exact(field.begin(), field.end());
        EXPECT_EQ(read_field_of_bytes(exact.data(), exact.size()), read_field(bytes(field), 0));
    }
}

// clang-format off
// A decimal number alone (read_number, radix 10), as numeric entry's
// prefix and the batch's cells read it: what follows it ends it, whatever
// it is, except a blank, which a number may hold.
struct Number {
    const char* text;
    bool usual;
};
const std::vector<Number> numbers = {
    // text              usual
    {"45",               true},
    {"-12.5E3",          true},
    {"12.5%",            true},
    {"7abc",             true},
    {"1.5D-2,",          true},
    {"12.5.3",           false},
    {"4 5",              false},
    {"45 ",              false},
    {" .5",              false},
    {"1E123456",         false},
    {"1234567890123456789", false},
    {"1.2345678901234567891", false},
};
// clang-format on

TEST(FieldReader, BothReadingsOfANumberAloneGiveTheSameRecord) {
    for (const Number& n : numbers) {
        std::string line = n.text;
        SCOPED_TRACE("number \"" + line + "\"");
        FieldRecord full = read_decimal_number_in_full(bytes(line), 0);
        FieldRecord usual;
        bool taken = read_usual_number(bytes(line), 0, usual);
        EXPECT_EQ(taken, n.usual);
        if (taken) {
            EXPECT_EQ(usual, full);
        }
        EXPECT_EQ(read_number(bytes(line), 0, 10), full);
    }
}

}  // namespace
