#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "decimal/field_conversion.h"
#include "decimal/field_conversion_internal.h"
#include "support/number_fixtures.h"

namespace {

enum class Outcome { Value, Redo, Overflow, TypeMismatch };

struct Entry {
    std::string typed;
    Outcome outcome;
    uint32_t bits = 0;  // the Single stored when the entry is accepted
};

Entry value(std::string typed, uint32_t bits) { return {std::move(typed), Outcome::Value, bits}; }
Entry refused(std::string typed, Outcome outcome) { return {std::move(typed), outcome, 0}; }

// The error that the refusal names.
std::optional<ErrorCode> error_of(Outcome outcome) {
    switch (outcome) {
    case Outcome::Value:
    case Outcome::Redo: return std::nullopt;
    case Outcome::Overflow: return error_code::overflow;
    case Outcome::TypeMismatch: return error_code::type_mismatch;
    }
    return std::nullopt;
}

class NumericEntry : public OnEachEngine {
protected:
    // Converts one entry line and checks the stored value or the error the
    // refusal names.
    void expect_entry(const Entry& entry) {
        SCOPED_TRACE("typed \"" + entry.typed + "\"");
        constexpr uint32_t untouched = 0xDEADBEEF;
        Single target{untouched};
        std::string line = entry.typed;  // c_str() gives the ending 0 byte
        EntryVerdict verdict = convert_entry_line(reinterpret_cast<const uint8_t*>(line.c_str()), &target, 1);
        EXPECT_EQ(verdict.accepted, entry.outcome == Outcome::Value);
        EXPECT_EQ(verdict.error, error_of(entry.outcome));
        uint32_t expected_bits = entry.outcome == Outcome::Value ? entry.bits : untouched;
        EXPECT_EQ(target.bits, expected_bits) << std::hex << "got 0x" << target.bits << ", want 0x" << expected_bits;
        EXPECT_EQ(arithmetic_control(), start_control_word);
    }
    void expect_entries(const std::vector<Entry>& entries) {
        for (const Entry& e : entries) expect_entry(e);
    }
};
INSTANTIATE_ON_BOTH_ENGINES(NumericEntry);

constexpr uint32_t zero = 0x00000000;
constexpr uint32_t one = 0x3F800000;

TEST_P(NumericEntry, EmptyAndDigitlessFieldsGivePositiveZero) {
    expect_entries({
        value("", zero),
        value("   ", zero),
        value("-", zero),
        value(".", zero),
        value("E5", zero),
        value("-0", zero),
        value("-0.000E3", zero),
        value("0." + std::string(40, '0') + "1E-32767", zero),
        value("..", zero),  // a second point before any digit belongs to the number
        value(". . ", zero),
        value("..!", zero),
    });
}

TEST_P(NumericEntry, DecimalSyntax) {
    expect_entries({
        value("1E", one),
        value("1E+", one),
        value(".5", 0x3F000000),
        value("1D2", 0x42C80000),
        value("1e2", 0x42C80000),
        value("1 2 3", 0x42F60000),       // blanks inside a number are ignored
        value("1\r2\t3\n", 0x42F60000),   // CR too, inside a decimal number
        value("- 5", 0xC0A00000),
        value("+5", 0x40A00000),
        value("1 E - 2", 0x3C23D70A),     // 0.01
        value("12 %", 0x41400000),
        value("  7.25  ", 0x40E80000),
        value("0012.5000", 0x41480000),
    });
}

TEST_P(NumericEntry, TextAfterTheNumberIsRefused) {
    expect_entries({
        refused("12abc", Outcome::Redo),
        refused("1,2", Outcome::Redo),  // one target: a comma cannot follow
        refused("1,5", Outcome::Redo),  // no decimal comma
        refused("$5", Outcome::Redo),
        refused("1.2.3", Outcome::Redo),
        refused("5-3", Outcome::Redo),  // a sign without a letter starts no exponent
        refused("..5", Outcome::Redo),
        refused("1E2.5", Outcome::Redo),
        refused("12 % 3", Outcome::Redo),
        // A second point that ends the number: the blanks after it are not
        // the number's, so no suffix follows it and "%" or "&" is text.
        refused(".. %", Outcome::Redo),
        refused(". . &", Outcome::Redo),
        refused(".. !", Outcome::Redo),
    });
}

TEST_P(NumericEntry, RoundsOnceToDoubleThenToSingle) {
    expect_entries({
        value("0.1", 0x3DCCCCCD),
        value("16777217", 0x4B800000),   // a tie to even at 2^24
        value("3.4028235E38", 0x7F7FFFFF),
        value("1E-45", 0x00000001),      // the smallest subnormal
        value("1E-46", zero),
        value("1.0000000596046448", one),  // a single correct rounding would give 3F800001h
        value("1.0000000596046447753906251", one),
        value("1.00000005960464478", one),  // above halfway, but the double is halfway
        value("1.0000000596046451", 0x3F800001),
        value("-2.5E-3", 0xBB23D70A),
    });
}

TEST_P(NumericEntry, DigitsPastEighteenAreDropped) {
    // Compared as the scan's doubles, which show more than a Single does.
    auto scanned = [](const char* typed) {
        return scan_number(reinterpret_cast<const uint8_t*>(typed), 0, 10).scan.value_bits;
    };
    EXPECT_EQ(scanned("123456789012345678901234567890"), scanned("123456789012345678000000000000"));
    EXPECT_EQ(scanned("1.23456789012345678999999"), scanned("1.23456789012345678"));
    // Leading zeros, before and after the point, are not significant digits.
    EXPECT_EQ(scanned("000.000000000000000000001234567890123456789"), scanned("1.23456789012345678E-21"));
    EXPECT_EQ(scanned("1234567890123456789.5E-19"), scanned(".123456789012345678"));
}

TEST_P(NumericEntry, TooLargeIsOverflow) {
    expect_entries({
        refused("1E40", Outcome::Overflow),
        refused("1E39", Outcome::Overflow),
        refused("-1E40", Outcome::Overflow),
        refused("3.40282357E38", Outcome::Overflow),
        refused(std::string(40, '1') + "E32767", Outcome::Overflow),  // beyond every double
        refused("1E309", Outcome::Overflow),
        refused("1E308!", Outcome::Overflow),
    });
}

TEST_P(NumericEntry, SuffixesCheckTheRangeOnly) {
    expect_entries({
        value("12%", 0x41400000),
        value("12&", 0x41400000),
        value("1.5!", 0x3FC00000),
        value("1.5#", 0x3FC00000),
        value("32767%", 0x46FFFE00),
        value("-32768%", 0xC7000000),
        value("-2147483648&", 0xCF000000),
        value("2147483647&", 0x4F000000),
        value("000000000000000000012%", 0x41400000),
        refused("1.5%", Outcome::TypeMismatch),
        refused("1.0%", Outcome::TypeMismatch),
        refused("1E2%", Outcome::TypeMismatch),
        refused("40000%", Outcome::TypeMismatch),
        refused("32768%", Outcome::TypeMismatch),
        refused("2147483648&", Outcome::TypeMismatch),
        refused("4294967297&", Outcome::TypeMismatch),  // wraps to 1 in 32 bits: still refused
        refused("%", Outcome::TypeMismatch),
        refused("..%", Outcome::TypeMismatch),  // "%" right after the number, which has a point
        refused("12%%", Outcome::Redo),
    });
}

TEST_P(NumericEntry, RadixNumbers) {
    expect_entries({
        value("&H10", 0x41800000),
        value("&hff", 0x437F0000),
        value("&O17", 0x41700000),
        value("&17", 0x41700000),
        value("&H-10", 0xC1800000),
        value("&HFFFF", 0xBF800000),        // 16-bit reading
        value("&HFFFFFFFF", 0xBF800000),    // 32-bit two's complement
        value("&HFFFF&", 0x477FFF00),       // "&" keeps 65535
        value("&HFFFF%", 0xBF800000),       // -1 after the 16-bit reading fits
        value("&H8000", 0xC7000000),
        value("&H-8000", 0xC7000000),
        value("&H7FFF", 0x46FFFE00),
        value("&H10000", 0x47800000),
        value("&H", zero),
        value("&", zero),
        value("&H000000000010", 0x41800000),  // leading zeros take no bits
        value("  &H10  ", 0x41800000),
        refused("&H 10", Outcome::Redo),      // a radix number stops at a blank
        refused("&8", Outcome::Redo),
        refused("&HFFFFFFFF&", Outcome::TypeMismatch),
        refused("&H10000%", Outcome::TypeMismatch),
        // N with its sign decides "%" as well as "&": these are -1 and 1 as
        // 32-bit words, but N = 4294967295 fits neither.
        refused("&HFFFFFFFF%", Outcome::TypeMismatch),
        refused("&37777777777%", Outcome::TypeMismatch),
        refused("&H-FFFFFFFF%", Outcome::TypeMismatch),
        value("&H-FFFFFFFF", one),           // negated in 32-bit arithmetic
        value("&H-FFFF", 0xC77FFF00),
        refused("&H-FFFF%", Outcome::TypeMismatch),  // no 16-bit reading with a minus sign
        refused("&H100000000", Outcome::Overflow),  // needs 33 bits
        refused("&O77777777777", Outcome::Overflow),
    });
}

TEST_P(NumericEntry, FieldsAreSeparatedByCommas) {
    Single values[3] = {};
    EXPECT_TRUE(convert_entry_line(reinterpret_cast<const uint8_t*>(" 1 , &H10,2.5 "), values, 3).accepted);
    EXPECT_EQ(values[0].bits, one);
    EXPECT_EQ(values[1].bits, 0x41800000u);
    EXPECT_EQ(values[2].bits, 0x40200000u);
    // A refusal in a later field drops the earlier ones.
    Single kept[2] = {Single{7}, Single{8}};
    EXPECT_EQ(convert_entry_line(reinterpret_cast<const uint8_t*>("1,1E40"), kept, 2).error, error_code::overflow);
    EXPECT_EQ(kept[0].bits, 7u);
    EXPECT_EQ(kept[1].bits, 8u);
    EXPECT_FALSE(convert_entry_line(reinterpret_cast<const uint8_t*>("1"), kept, 2).accepted);
}

TEST_P(NumericEntry, LeavesTheExceptionsOfTheUnitsSteps) {
    // What the chain of products, the store to a double and the store to a
    // Single raise, accepted or not: a refusal does not reset the unit.
    constexpr uint16_t pe = x87_flag::precision, ue = x87_flag::underflow;
    struct Case {
        const char* typed;
        uint16_t flags;
    };
    const Case cases[] = {
        {"45", pe},           // 45E16 x 10^-16: the product is inexact
        {"0.1", pe},
        {"1E-45", pe | ue},   // a subnormal Single, rounded
        {"1E-46", pe | ue},   // rounded to 0
        {"1E-400", pe | ue},  // a double 0 already
        {"0", 0},
        {"&H10", 0},
        {"16777216", pe},
        {"1.5%", pe},         // refused: the chain's alone
        {"1E40", pe | x87_flag::overflow},  // refused by the store's overflow fault
        {"12abc", pe},        // refused by the terminator
    };
    for (const Case& c : cases) {
        reset_arithmetic();
        Single target;
        convert_entry_line(reinterpret_cast<const uint8_t*>(c.typed), &target, 1);
        EXPECT_EQ(arithmetic_flags() & (pe | ue | x87_flag::overflow | x87_flag::invalid), c.flags) << c.typed;
    }
}

TEST_P(NumericEntry, ScanKeepsTheControlWordOfItsCaller) {
    // A 24-bit significand rounded toward zero, all exceptions masked: the
    // scan still works at 64 bits, to nearest, and gives the word back.
    constexpr ArithmeticControl truncating = 0x1C3F;
    set_arithmetic_control(truncating);
    ScannedNumber tenth = scan_number(reinterpret_cast<const uint8_t*>("0.1"), 0, 10);
    EXPECT_EQ(tenth.scan.value_bits, 0x3FB999999999999Au);
    EXPECT_EQ(arithmetic_control(), truncating);
    ScannedNumber huge = scan_number(reinterpret_cast<const uint8_t*>("1E400"), 0, 10);
    EXPECT_TRUE(huge.scan.overflow);
    EXPECT_EQ(arithmetic_control(), truncating);
}

struct ScanCase {
    const char* typed;
    int radix;
    size_t end;
    int32_t int_value;
    bool fits_int32;
    bool fits_int16;
    bool overflow;
};

TEST_P(NumericEntry, ScanJudgesPlainIntegers) {
    // clang-format off
    // typed           radix end  int_value    fits32 fits16 overflow
    constexpr ScanCase cases[] = {
        {"32767",         10,  5,  32767,       true,  true,  false},
        {"-32769",        10,  6, -32769,       true,  false, false},
        {"2147483647",    10, 10,  2147483647,  true,  false, false},
        {"-2147483648",   10, 11,  INT32_MIN,   true,  false, false},
        {"2147483648",    10, 10,  0,           false, false, false},
        {"99999999999",   10, 11,  0,           false, false, false},
        {"12.",           10,  3,  0,           false, false, false},
        {"1E2",           10,  3,  0,           false, false, false},
        {"12  x",         10,  4,  12,          true,  true,  false},  // blanks passed over
        {"FFFFFFFF",      16,  8, -1,           false, false, false},
        {"80000000",      16,  8,  INT32_MIN,   false, false, false},
        {"-80000000",     16,  9,  INT32_MIN,   true,  false, false},
        {"-FFFFFFFF",     16,  9,  1,           false, false, false},
        {"FFFF",          16,  4,  65535,       true,  false, false},  // the 16-bit reading is the field's
        {"..  %",         10,  2,  0,           false, false, false},  // ended by its second point
        {". .  %",        10,  3,  0,           false, false, false},
        {"1.5  %",        10,  5,  0,           false, false, false},  // blanks passed over
        {"777 ",           8,  3,  511,         true,  true,  false},  // a radix number stops at a blank
        {"123456789",     16,  9,  0,           false, false, true},
    };
    // clang-format on
    for (const ScanCase& c : cases) {
        ScannedNumber s = scan_number(reinterpret_cast<const uint8_t*>(c.typed), 0, c.radix);
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(s.end, c.end);
        if (c.fits_int32 || c.radix != 10) {
            EXPECT_EQ(s.scan.int_value, c.int_value);
        }
        EXPECT_EQ(s.scan.fits_int32, c.fits_int32);
        EXPECT_EQ(s.scan.fits_int16, c.fits_int16);
        EXPECT_EQ(s.scan.overflow, c.overflow);
    }
}

TEST_P(NumericEntry, ValuesOnASingleTakeTheChainsFlags) {
    // Texts whose value is a Single, or a few units from one, in the forms
    // the batch meets (a point, an exponent, padding zeros) and large powers
    // of two: where the one truncated product cannot tell the Single from
    // the chain's, the chain's first product decides, and for digits below
    // 10^16 it is told without the product. The Single and the exceptions
    // must be the chain's own.
    constexpr uint16_t watched = x87_flag::precision | x87_flag::underflow;
    std::vector<std::string> texts;
    for (int n = 1; n <= 1000; ++n) {
        std::string whole = std::to_string(n);
        for (std::string typed : {whole + ".0", whole + ".5", whole + ".25", whole + ".125", whole + "00E-2",
                                  whole + "E+01", "0." + whole + "E+03", whole + "E-1", whole + ".000000000000001",
                                  whole + "000000000000000.0", whole + "0000000000000000E-16"})
            texts.push_back(typed);
    }
    // Powers of two of 16 to 18 digits, where the first product can be
    // exact (or there is none at all).
    for (int power = 50; power <= 59; ++power) {
        std::string whole = std::to_string(uint64_t{1} << power);
        for (std::string typed : {whole + "E0", whole + ".0", whole + "0E-1", whole + "E1", whole + "E2"})
            texts.push_back(typed);
    }
    for (const std::string& typed : texts) {
        SCOPED_TRACE("typed \"" + typed + "\"");
        FieldRecord field = read_field(reinterpret_cast<const uint8_t*>(typed.c_str()), 0);
        reset_arithmetic();
        Single quick = single_of_field(field);
        uint16_t quick_flags = arithmetic_flags() & watched;
        reset_arithmetic();
        Single chain = single_of_decimal_by_chain(field.digits, field.digit_power, field.minus_sign);
        EXPECT_EQ(quick.bits, chain.bits);
        EXPECT_EQ(quick_flags, arithmetic_flags() & watched);
    }
}

TEST_P(NumericEntry, UsualFormAgreesWithTheBlankedForm) {
    // A field typed without blanks is read in one pass; the same text after
    // a blank is read step by step. Both must give the same Single, the same
    // terminator and the same exceptions, on the borders of the one-pass
    // form: 18 and 19 digits, leading zeros, exponents of 4 and 5 digits,
    // powers at the clamp, Singles beside a midpoint, the largest and the
    // smallest normal Single, integers about 2^24 and 2^32.
    const char* texts[] = {
        "7", "-359", "+12", "4294967295", "4294967296", "16777217", "16777219", "-2147483648",
        "123456789012345678", "1234567890123456789", "0000000000000000001", "000000000000000001",
        "0.000000000000000001", ".5", "5.", "-.5E1", "1E", "1E+", "1e-0", "1E9999", "1E-9999",
        "1E00012", "1D2", "2.5e-0012", "1E38", "3.4028235E38", "3.40282357E38", "1.17549435E-38",
        "1.17549421E-38", "1E-45", "1.0000000596046448", "1.00000005960464478", "0.1", "-2.53428086e-15",
        "92373.8203", "1E314", "1E-329", "123456789012345678E-346", "1E315", "1,", "1.5,2", "1.2.3",
    };
    constexpr uint16_t watched = x87_flag::precision | x87_flag::underflow | x87_flag::overflow;
    for (const char* typed : texts) {
        std::string usual = typed;
        std::string blanked = std::string(" ") + typed;
        reset_arithmetic();
        std::optional<Single> one_pass;
        FieldRecord usual_field = read_field(reinterpret_cast<const uint8_t*>(usual.c_str()), 0);
        try {
            one_pass = single_of_field(usual_field);
        } catch (const RunTimeError&) {
        }
        uint16_t one_pass_flags = arithmetic_flags() & watched;
        reset_arithmetic();
        std::optional<Single> in_full;
        FieldRecord blanked_field = read_field(reinterpret_cast<const uint8_t*>(blanked.c_str()), 0);
        try {
            in_full = single_of_field(blanked_field);
        } catch (const RunTimeError&) {
        }
        SCOPED_TRACE(typed);
        EXPECT_EQ(arithmetic_flags() & watched, one_pass_flags);
        ASSERT_EQ(one_pass.has_value(), in_full.has_value());
        if (!one_pass) continue;
        EXPECT_EQ(one_pass->bits, in_full->bits);
        EXPECT_EQ(usual_field.terminator, blanked_field.terminator);
        EXPECT_EQ(usual_field.terminator_position + 1, blanked_field.terminator_position);
    }
}

}  // namespace
