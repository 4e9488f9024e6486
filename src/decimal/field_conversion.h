// The conversion of numeric entry: a field's record (field_reader.h) to its
// Single, and a whole entry line to one Single per target.
//
// The decimal conversion keeps M (18 significant digits) and scales it by
// powers of ten in the 80-bit format; the result is rounded to a double,
// then stored as a Single. Those steps run in integer arithmetic
// (integer_scaling.h) whenever the control word lets them raise nothing but
// masked exceptions; the arithmetic unit then gets only the flags and the
// waits its own instructions would have given. Under any other control word
// the steps run on the unit.
//
// A field is refused with
//   - Type mismatch (error 13): a % suffix on a number that is no 16-bit
//     integer, a & suffix on one that is no 32-bit integer;
//   - Overflow (error 6): a decimal number whose value reaches the largest
//     finite double, a radix number whose digits need more than 32 bits
//     (wrapping it would accept a value the user did not type), a value
//     beyond the largest Single;
//   - any other fault the unit raises under the caller's control word.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "arithmetic/arithmetic.h"
#include "decimal/field_reader.h"
#include "decimal/integer_scaling.h"
#include "runtime/run_time_errors.h"

// Every step of a field's Single, and the chain of products alone for a
// decimal number's digits x 10^digit_power: what single_of_field runs
// where its usual way (below) does not decide. Out of line.
Single single_of_field_in_full(FieldRecord field);
Single single_of_decimal_by_chain(uint64_t digits, int32_t digit_power, bool minus_sign);

namespace usual_conversion {

// The Single that one truncated product decides, if it does. The product
// is taken of the digits x 10^digit_power itself, without padding them to
// M: M and k are needed only beside a Single, and only while k needs no
// clamp (the power keeps 17 places from the lowest, k is at most 17 below
// it), is the value the same.
[[gnu::always_inline]] inline bool quick_single_of(const FieldRecord& t, uint32_t& bits) {
    int power = t.digit_power;
    if (power < lowest_power + significant_digits - 1 || power > highest_power) [[unlikely]]
        return quick_single_of_decimal(t.m(), t.k(), bits);
    QuickSingle quick = quick_single_of_value(t.digits, power, bits);
    if (quick == QuickSingle::NearSingle) [[unlikely]] {
        if (integer_scaling::first_product_surely_inexact(t.digits, power)) return true;
        uint64_t m = t.m();
        return integer_scaling::first_product_inexact(m << std::countl_zero(m), t.k());
    }
    return quick == QuickSingle::Decided;
}

// The Single of a decimal number with a non-zero digit, its suffix's range
// checked: a plain integer by its own digits, anything else by what one
// truncated product decides, with precision alone when the control word
// lets the integer steps stand; otherwise the chain.
[[gnu::always_inline]] inline Single single_of_nonzero_decimal(const FieldRecord& t) {
    uint32_t sign = t.minus_sign ? single_field::sign : 0;
    if (t.plain_integer && t.int_fits_32_bits) {
        if (fp_end_quiet_step(x87_flag::precision)) [[likely]]
            return Single{single_of_plain_integer(static_cast<uint32_t>(t.digits)) | sign};
    } else {
        uint32_t bits = 0;
        if (quick_single_of(t, bits) && fp_end_quiet_step(x87_flag::precision)) [[likely]]
            return Single{bits | sign};
    }
    return single_of_decimal_by_chain(t.digits, t.digit_power, t.minus_sign);
}

}  // namespace usual_conversion

// The field's Single. A refusal is raised as a run-time error through
// raise_error, after the flags the unit's steps up to it would have posted.
// The usual decimal field (no % or & to check, a non-zero digit) is
// converted inline, so that a caller's record can stay in registers; every
// other field in full.
inline Single single_of_field(const FieldRecord& t) {
    bool usual = t.radix == 10 && t.suffix != '%' && t.suffix != '&' && t.non_zero();
    if (!usual) [[unlikely]]
        return single_of_field_in_full(t);
    return usual_conversion::single_of_nonzero_decimal(t);
}

// The same with the refusal given back: `refusal` holds the error (and
// `value` is 0) when the field is refused.
struct FieldValue {
    Single value;
    std::optional<ErrorCode> refusal;
};
FieldValue convert_field(const FieldRecord& field);

// A whole entry line, `count` fields separated by commas (the 0-ended `line`
// as the line editor gives it). Accepted when every field converts and
// ends with its terminator (',' before the last, the line's end after it):
// then `values` holds the count Singles. Otherwise `values` is untouched, and
// `error` is the refusal of the first field that was refused (no error: a
// field ended wrongly, or the count is off). The dialogue answers a refusal
// with the error's message, if any, then "Redo from start".
struct EntryVerdict {
    bool accepted = false;
    std::optional<ErrorCode> error;
};
EntryVerdict convert_entry_line(const uint8_t* line, Single* values, size_t count);
