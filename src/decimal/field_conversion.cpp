// The conversion of numeric entry: a field's record to its Single.
//
// A decimal field's Single comes straight from its record where that is
// decided without the chain of products: a plain integer by its own digits,
// anything else by one truncated product (integer_scaling.h). Otherwise the
// chain of table products runs, in integers where the control word allows,
// on the unit where it does not; the double it gives is then stored as a
// Single. Each way gives the unit the same flags and waits.
#include "decimal/field_conversion.h"

#include <bit>
#include <vector>

#include "arithmetic/fused_operations.h"
#include "decimal/conversion_control.h"
#include "decimal/field_conversion_internal.h"
#include "decimal/integer_scaling.h"
#include "decimal/powers_of_ten.h"

namespace {

// The largest finite double, 2^1024 - 2^971, in the 80-bit format.
constexpr ExtendedReal largest_double = {0xFFFFFFFFFFFFF800, 0x43FE};
constexpr uint64_t double_sign_bit = 0x8000000000000000;

// A 32-bit integer as a double: exact, so built from the integer's bits.
uint64_t double_bits_of_int(int32_t value) {
    if (value == 0) return 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    int leading = std::countl_zero(magnitude);
    uint64_t fraction = (magnitude << leading << 1) >> 12;  // the bits below the leading 1
    uint64_t field = static_cast<uint64_t>(1023 + 63 - leading);
    return (value < 0 ? double_sign_bit : 0) | (field << 52) | fraction;
}

// The plain-integer reading of a decimal number, in 32-bit arithmetic.
NumberScan judged(const FieldRecord& t) {
    NumberScan scan;
    scan.minus_sign = t.minus_sign;
    if (!t.plain_integer || !t.int_fits_32_bits) return scan;
    int64_t value = t.minus_sign ? -static_cast<int64_t>(t.digits) : static_cast<int64_t>(t.digits);
    scan.fits_int32 = value >= INT32_MIN && value <= INT32_MAX;
    if (!scan.fits_int32) return scan;
    scan.int_value = static_cast<int32_t>(value);
    scan.fits_int16 = value >= INT16_MIN && value <= INT16_MAX;
    return scan;
}

// The integer steps stand for the unit's where they cannot differ from it:
// the only exceptions they can raise, precision and underflow, are masked,
// so they just join the status word, and the store to a Single, which runs
// under the caller's rounding, rounds to nearest (fp_end_quiet_step tells).
bool in_integers(ArithmeticControl control) {
    constexpr ArithmeticControl quiet = x87_flag::precision | x87_flag::underflow;
    return (control & (quiet | x87_control::rounding_mask)) == (quiet | x87_control::round_nearest);
}

// M x 10^k to a double, or overflow, with the chain's exceptions. No
// non-zero digit: +0 whatever the sign and exponent.
void convert_to_double(const FieldRecord& t, NumberScan& scan) {
    if (!t.non_zero()) return;
    if (in_integers(arithmetic_control())) {
        ScaledDouble scaled = scale_to_double(t.m(), t.k());
        fp_end_quiet_step(scaled.flags);
        scan.overflow = scaled.overflow;
        scan.value_bits = scaled.overflow ? 0 : scaled.bits | (t.minus_sign ? double_sign_bit : 0);
        return;
    }
    // scale_decimal(m, k), then the store unless the magnitude reaches the
    // largest double, in one sequence of the unit.
    ConversionControl control;
    const ExtendedReal* factors[max_chain_factors];
    int count = power_of_ten_factors(t.k(), factors);
    if (!fp_multiply_chain_to_double(extended_of_integer(t.m()), factors, count, largest_double, scan.value_bits)) {
        scan.overflow = true;
        scan.value_bits = 0;
        return;
    }
    if (t.minus_sign) scan.value_bits |= double_sign_bit;
}

// A radix number's 32-bit word and its range.
NumberScan radix_scan(const FieldRecord& r) {
    NumberScan scan;
    scan.minus_sign = r.minus_sign;
    if (r.too_wide) {
        scan.overflow = true;
        return scan;
    }
    uint32_t word = static_cast<uint32_t>(r.digits);
    if (scan.minus_sign) word = 0u - word;
    scan.int_value = static_cast<int32_t>(word);
    // The range checks look at N with its sign, not at the 32-bit word:
    // &HFFFFFFFF is -1, but it does not fit a 16-bit or 32-bit integer.
    scan.fits_int32 = scan.minus_sign ? r.digits <= 0x80000000u : r.digits <= 0x7FFFFFFFu;
    scan.fits_int16 = scan.fits_int32 && scan.int_value >= INT16_MIN && scan.int_value <= INT16_MAX;
    scan.value_bits = double_bits_of_int(scan.int_value);
    return scan;
}

// The 16-bit reading of a radix number: 8000h..FFFFh written without a
// minus sign is taken as a negative 16-bit word. A number that does not fit
// 32 bits never fits 16 either.
void read_as_16_bits(NumberScan& scan) {
    if (!scan.minus_sign && scan.int_value >= 0x8000 && scan.int_value <= 0xFFFF) {
        scan.int_value -= 0x10000;
        scan.value_bits = double_bits_of_int(scan.int_value);
    }
    scan.fits_int16 = scan.fits_int32 && scan.int_value >= INT16_MIN && scan.int_value <= INT16_MAX;
}

// The suffix's range check: % wants a 16-bit integer, & a 32-bit one.
bool suffix_fits(uint8_t suffix, const NumberScan& scan) {
    if (suffix == '%') return scan.fits_int16;
    if (suffix == '&') return scan.fits_int32;
    return true;
}

// The suffix's range check. Its value stays as it is; a refused one still
// gets the scan's exceptions, as when the double comes first. The record is
// taken as a copy: given its address, the caller's record would live in
// memory on every field's way, not in registers.
[[gnu::noinline]] void check_suffix(FieldRecord t) {
    NumberScan scan = judged(t);
    if (!suffix_fits(t.suffix, scan)) {
        convert_to_double(t, scan);
        raise_error(error_code::type_mismatch);
    }
}

Single single_of_decimal(const FieldRecord& t) {
    // 1. The suffix's range check.
    if (t.suffix == '%' || t.suffix == '&') [[unlikely]]
        check_suffix(t);
    // 2. No non-zero digit: +0, as the store of +0 ends.
    if (!t.non_zero()) [[unlikely]] {
        arithmetic_wait();
        return Single{0};
    }
    // 3. A plain integer, what one truncated product decides, or the chain.
    return usual_conversion::single_of_nonzero_decimal(t);
}

Single single_of_radix(const FieldRecord& r) {
    NumberScan scan = radix_scan(r);
    // 1. The 16-bit reading, unless & follows.
    if (r.suffix != '&' && !scan.overflow) read_as_16_bits(scan);
    // 2. The suffix's range check, 3. digits beyond 32 bits, 4. the store.
    if (!suffix_fits(r.suffix, scan)) raise_error(error_code::type_mismatch);
    if (scan.overflow) raise_error(error_code::overflow);
    return fp_store_single_of_double(scan.value_bits);
}

}  // namespace

[[gnu::noinline]] Single single_of_decimal_by_chain(uint64_t digits, int32_t digit_power, bool minus_sign) {
    FieldRecord t;
    t.digits = digits;
    t.digit_power = digit_power;
    t.minus_sign = minus_sign;
    // 4. The whole chain and both stores, in integers where they stand for
    // the unit's steps.
    if (in_integers(arithmetic_control())) {
        ScaledDouble scaled = scale_to_double(t.m(), t.k());
        fp_end_quiet_step(scaled.flags);
        if (scaled.overflow) raise_error(error_code::overflow);
        uint64_t double_bits = scaled.bits | (t.minus_sign ? double_sign_bit : 0);
        StoredSingle stored = single_of_double(double_bits);
        // Beyond the largest Single: the unit's own store, with its fault.
        if (stored.overflow) return fp_store_single_of_double(double_bits);
        fp_end_quiet_step(stored.flags);
        return Single{stored.bits};
    }
    // 5. Otherwise on the unit.
    NumberScan scan;
    convert_to_double(t, scan);
    if (scan.overflow) raise_error(error_code::overflow);
    return fp_store_single_of_double(scan.value_bits);
}

Single single_of_field_in_full(FieldRecord field) {
    return field.radix == 10 ? single_of_decimal(field) : single_of_radix(field);
}

FieldValue convert_field(const FieldRecord& field) {
    FieldValue converted;
    converted.refusal = refusal_of([&] { converted.value = single_of_field(field); });
    if (converted.refusal) converted.value = Single{};
    return converted;
}

EntryVerdict convert_entry_line(const uint8_t* line, Single* values, size_t count) {
    std::vector<Single> converted(count);
    size_t at = 0;
    for (size_t target = 0; target < count; ++target) {
        FieldRecord field = read_field(line, at);
        FieldValue value = convert_field(field);
        if (value.refusal) return {false, value.refusal};
        uint8_t expected = target + 1 < count ? ',' : 0;
        if (field.terminator != expected) return {false, std::nullopt};
        converted[target] = value.value;
        at = field.terminator_position + 1;
    }
    for (size_t target = 0; target < count; ++target) values[target] = converted[target];
    return {true, std::nullopt};
}

ScannedNumber scan_number(const uint8_t* line, size_t position, int radix) {
    FieldRecord r = read_number(line, position, radix);
    ScannedNumber result;
    result.end = r.number_end;
    if (radix == 10) {
        result.scan = judged(r);
        convert_to_double(r, result.scan);
    } else {
        result.scan = radix_scan(r);
    }
    return result;
}

ExtendedReal scale_decimal(uint64_t m, int k) {
    // M is exact in the 80-bit format.
    return multiply_by_power_of_ten(extended_of_integer(m), k);
}
