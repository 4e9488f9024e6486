// Every one of the 2^32 bit patterns through format_single against the
// number display as it was before its products were worked out in integers:
// a copy of that formatter, kept here unchanged as the oracle (the decimal
// exponent found by stepping through the thresholds, y scaled on the
// arithmetic unit, eight digits cut one at a time, the rounding and the
// layout on the digit string). Each value's text and the unit's exception
// flags after it must be the same, and so must the text without the blank
// for a plus sign (PlusSign::None).
//
//   display_old_new [--engine=hardware|software] [--workers=N] [--control=HEX]
//
// --control sets the control word each value is shown under (default
// 1332h, the program's); a word that unmasks precision or rounds otherwise
// sends format_single to the unit. The workers are threads, each with an
// arithmetic unit of its own.
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "arithmetic/arithmetic.h"
#include "decimal/conversion_control.h"
#include "decimal/display_digits.h"
#include "decimal/powers_of_ten.h"

namespace old_display {

// --- the formatter before the integer route, as it was -----------------------

constexpr uint32_t single_indefinite = 0xFFC00000;
// Also sets the window of the plain layout: a number goes to E notation once it needs more than
// seven places on either side of the point.
constexpr int display_digits = 7;
// The smallest single, 2^-149, is about 1.4E-45 and the largest about 3.4E+38, so these decades
// cover the finite nonzero values.
constexpr int lowest_decade = -45;
constexpr int highest_decade = 38;
constexpr int decade_count = highest_decade - lowest_decade + 1;

// clang-format off
constexpr std::array<uint32_t, decade_count> decade_thresholds = {
    0x00000001, 0x00000008, 0x00000048, 0x000002CA, 0x00001BE1, 0x000116C3,  // 10^-45 .. 10^-40
    0x000AE398, 0x006CE3EF, 0x02081CEB, 0x03AA2425, 0x0554AD2E, 0x0704EC3D,  // 10^-39 .. 10^-34
    0x08A6274C, 0x0A4FB11F, 0x0C01CEB4, 0x0DA24260, 0x0F4AD2F8, 0x10FD87B6,  // 10^-33 .. 10^-28
    0x129E74D2, 0x14461207, 0x15F79688, 0x179ABE15, 0x19416D9B, 0x1AF1C901,  // 10^-27 .. 10^-22
    0x1C971DA1, 0x1E3CE509, 0x1FEC1E4B, 0x219392EF, 0x233877AB, 0x24E69595,  // 10^-21 .. 10^-16
    0x26901D7D, 0x283424DD, 0x29E12E14, 0x2B8CBCCD, 0x2D2FEC00, 0x2EDBE6FF,  // 10^-15 .. 10^-10
    0x30897060, 0x322BCC78, 0x33D6BF95, 0x358637BE, 0x3727C5AD, 0x38D1B718,  // 10^-9  .. 10^-4
    0x3A83126F, 0x3C23D70B, 0x3DCCCCCD, 0x3F800000, 0x41200000, 0x42C80000,  // 10^-3  .. 10^2
    0x447A0000, 0x461C4000, 0x47C35000, 0x49742400, 0x4B189680, 0x4CBEBC20,  // 10^3   .. 10^8
    0x4E6E6B28, 0x501502F9, 0x51BA43B8, 0x5368D4A6, 0x551184E8, 0x56B5E621,  // 10^9   .. 10^14
    0x58635FAA, 0x5A0E1BCA, 0x5BB1A2BD, 0x5D5E0B6C, 0x5F0AC724, 0x60AD78EC,  // 10^15  .. 10^20
    0x6258D727, 0x64078679, 0x65A96817, 0x6753C21C, 0x69045952, 0x6AA56FA6,  // 10^21  .. 10^26
    0x6C4ECB90, 0x6E013F3A, 0x6FA18F08, 0x7149F2CA, 0x72FC6F7D, 0x749DC5AE,  // 10^27  .. 10^32
    0x7645371A, 0x77F684E0, 0x799A130C, 0x7B4097CF, 0x7CF0BDC3, 0x7E96769A,  // 10^33  .. 10^38
};
// clang-format on

constexpr ExtendedReal one_less_bias = {0xFFFFFFFFFFFFFC66, 0x3FFE};
// 922 x 2^-64 restated in units of 2^-72, the scale of BiasedFraction::fraction.
constexpr uint64_t bias_in_72_bit_units = 922u << 8;

// The value is the first count digits read as a whole number, times 10^exponent: "12" with
// exponent -3 is .012. The digits are characters, so that the special texts fit in the same form.
struct DecimalForm {
    static constexpr int max_digits = 16;
    char sign = ' ';
    uint8_t count = 0;
    char digits[max_digits] = {};
    int16_t exponent = 0;
};

// Stands for fraction / 2^72 x 10^k, with fraction below 2^72.
struct BiasedFraction {
    Unsigned128 fraction = 0;
    int k = 0;
};

// The indefinite is matched on the whole pattern, sign included, so FFC00000 gives 1#IND while
// 7FC00000 gives 1#NAN.
DecimalForm special_form(uint32_t bits) {
    DecimalForm form;
    form.sign = (bits & single_field::sign) ? '-' : ' ';
    std::string_view text = "1#NAN";
    if ((bits & single_field::fraction) == 0) text = "1#INF";
    else if (bits == single_indefinite) text = "1#IND";
    form.count = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) form.digits[i] = text[i];
    // Five characters with exponent -4 leave one before the point, so the ordinary layout turns
    // "1#INF" into "1.#INF".
    form.exponent = -4;
    return form;
}

// Gives k with 10^(k-1) <= value < 10^k. It estimates the decade from the binary exponent, then
// corrects it against the table; positive singles sort as their bit patterns do, so integer
// comparisons are enough. For 12.0 the binary exponent 3 estimates decade 0, the threshold of 10
// moves it to 1, and k is 2.
int decimal_exponent_of(Single value) {
    uint32_t magnitude = value.bits & ~single_field::sign;
    uint32_t field = magnitude >> single_field::fraction_bits;
    // A subnormal has no exponent field, so its top set bit gives the exponent: pattern 1 yields
    // -149.
    int binary_exponent = field != 0 ? static_cast<int>(field) - single_field::bias : std::bit_width(magnitude) - 1 - 149;
    // 78913 / 2^18 is close to log10(2); the shift rounds down for negative exponents too, so -149
    // gives -45.
    int j = (binary_exponent * 78913) >> 18;
    j = std::clamp(j, lowest_decade, highest_decade);
    auto threshold = [](int decade) { return decade_thresholds[static_cast<size_t>(decade - lowest_decade)]; };
    while (j > lowest_decade && threshold(j) > magnitude) --j;
    while (j < highest_decade && threshold(j + 1) <= magnitude) ++j;
    return j + 1;
}

// Scales a finite nonzero magnitude to a fraction just below 1 and adds the bias. The bias lifts a
// product that fell a hair short: 12.0 scaled to slightly under 0.12 would otherwise be cut to the
// digits 11999999.
BiasedFraction biased_fraction(uint32_t magnitude) {
    int k = decimal_exponent_of(Single{magnitude});
    ExtendedReal y;
    {
        // Stays in scope over the products, the comparison and the wait; the integer steps after
        // the block do not use the unit.
        ConversionControl control;
        y = multiply_by_power_of_ten(extended_of_single(Single{magnitude}), -k);
        // From this limit upwards, adding the bias would carry the fraction to 1 and yield nine
        // digits. One more division by ten, with k raised to match, keeps the value and makes
        // room.
        if (extended_at_least(y, one_less_bias)) {
            y = fp_mul(y, power_table(PowerHalf::Reciprocal)[0]);
            ++k;
        }
        arithmetic_wait();
    }
    int e = static_cast<int>(y.sign_exponent & 0x7FFF) - extended_bias;
    // y is significand x 2^(e-63), hence significand x 2^(e+9) in units of 2^-72. For y in [0.5,
    // 1), e is -1 and the shift is 8, which needs more than 64 bits.
    int shift = e + 9;
    Unsigned128 fraction = shift >= 0 ? Unsigned128{y.significand} << shift : Unsigned128{y.significand} >> -shift;
    return {fraction + bias_in_72_bit_units, k};
}

// Returns true when the form is complete. On false only the sign is set, and the caller must still
// fill in digits, count and exponent.
bool settle_special(Single value, DecimalForm& form) {
    uint32_t magnitude = value.bits & ~single_field::sign;
    if (magnitude == 0) {
        // The sign keeps its default blank, so negative zero is shown like positive zero.
        form.count = 1;
        form.digits[0] = '0';
        return true;
    }
    if ((magnitude & single_field::exponent) == single_field::exponent) {
        form = special_form(value.bits);
        return true;
    }
    form.sign = (value.bits & single_field::sign) ? '-' : ' ';
    return false;
}

// Fills from the right and pads with leading zeros: 120 in five places becomes 00120.
void put_digits(char* digits, uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// Rounds on the first dropped digit alone, halves away from zero. "99999996" with exponent -8
// loses its 6, all seven nines carry away, and "1" with exponent 0 remains.
void round_decimal_form(DecimalForm& form, int digit_count) {
    // Short forms pass unchanged, which also keeps the five-character special texts whole.
    if (form.count <= digit_count) return;
    bool up = form.digits[digit_count] >= '5';
    int n = digit_count;
    int q = form.exponent + (form.count - digit_count);
    if (up) {
        // A nine that takes the carry becomes a trailing zero, so it is dropped and the exponent
        // raised instead.
        while (n > 0 && form.digits[n - 1] == '9') {
            --n;
            ++q;
        }
        if (n == 0) {
            form.digits[0] = '1';
            n = 1;
        } else {
            ++form.digits[n - 1];
        }
    }
    // Matters when rounding down: "12000004" is cut to "1200000" and then to "12". After a carry
    // the last digit is already nonzero.
    while (n > 1 && form.digits[n - 1] == '0') {
        --n;
        ++q;
    }
    form.count = static_cast<uint8_t>(n);
    form.exponent = static_cast<int16_t>(q);
}

// Writes the sign place and the number without a terminator and returns the length; text must have
// room for it.
size_t layout_decimal_form(const DecimalForm& form, char* text) {
    size_t length = 0;
    auto put = [&](char c) { text[length++] = c; };
    int n = form.count;
    int q = form.exponent;
    put(form.sign);
    // n + q is the number of digits before the point. 1234567 stays plain, while 10000000 (n = 1,
    // q = 7) becomes 1E+07; .0000001 is plain, but .00000012 has q = -8 and becomes 1.2E-07.
    if (q >= -display_digits && n + q <= display_digits) {
        if (q >= 0) {
            for (int i = 0; i < n; ++i) put(form.digits[i]);
            for (int i = 0; i < q; ++i) put('0');
        } else if (n + q > 0) {
            for (int i = 0; i < n + q; ++i) put(form.digits[i]);
            put('.');
            for (int i = n + q; i < n; ++i) put(form.digits[i]);
        } else {
            // No zero is put before the point: "5" with exponent -2 gives .05.
            put('.');
            for (int i = 0; i < -(n + q); ++i) put('0');
            for (int i = 0; i < n; ++i) put(form.digits[i]);
        }
    } else {
        // The exponent once the point stands after the first digit: "12" with q = 6 gives 7, shown
        // as 1.2E+07.
        int e = q + n - 1;
        put(form.digits[0]);
        if (n > 1) {
            put('.');
            for (int i = 1; i < n; ++i) put(form.digits[i]);
        }
        put('E');
        put(e >= 0 ? '+' : '-');
        int magnitude = e >= 0 ? e : -e;
        if (magnitude >= 100) put(static_cast<char>('0' + magnitude / 100 % 10));
        put(static_cast<char>('0' + magnitude / 10 % 10));
        put(static_cast<char>('0' + magnitude % 10));
    }
    return length;
}

size_t format_single(Single value, char* text) {
    DecimalForm form;
    if (!settle_special(value, form)) {
        BiasedFraction biased = biased_fraction(value.bits & ~single_field::sign);
        // The product needs at most 99 bits, so it fits in 128. Eight digits are cut, seven to
        // show and one to round on.
        put_digits(form.digits, static_cast<uint32_t>((biased.fraction * 100000000u) >> 72), 8);
        int n = 8;
        while (n > 1 && form.digits[n - 1] == '0') --n;
        form.count = static_cast<uint8_t>(n);
        // The digits are a fraction of n places times 10^k, hence k - n: for 12.0, "12" with k = 2
        // has exponent 0.
        form.exponent = static_cast<int16_t>(biased.k - n);
    }
    round_decimal_form(form, display_digits);
    return layout_decimal_form(form, text);
}

}  // namespace old_display

namespace {

// Each worker fills its own; main adds them up after the joins.
struct Tally {
    uint64_t checked = 0;
    uint64_t text_mismatches = 0;
    uint64_t flag_mismatches = 0;
    uint64_t with_precision = 0;
};

// Guards reported and keeps the mismatch lines of different threads apart.
std::mutex report_lock;
unsigned reported = 0;

// One text and the unit's flags after it, from a fresh unit under `control`.
template <typename Format>
std::string shown(Format format, uint32_t bits, ArithmeticControl control, uint16_t& flags) {
    // Exception flags are sticky, so without the reset those of an earlier value would show up
    // here.
    reset_arithmetic();
    set_arithmetic_control(control);
    char text[display_text_capacity];
    size_t length = format(Single{bits}, text);
    flags = arithmetic_flags();
    return std::string(text, length);
}

// The patterns i with i = worker (mod workers), all 2^32 of them over the
// workers.
Tally sweep(EngineKind engine, ArithmeticControl control, uint32_t worker, uint32_t workers) {
    select_engine(engine);
    Tally tally;
    // The counter has 64 bits because a 32-bit one would wrap and never pass UINT32_MAX.
    for (uint64_t pattern = worker; pattern <= UINT32_MAX; pattern += workers) {
        auto bits = static_cast<uint32_t>(pattern);
        uint16_t old_flags = 0, new_flags = 0;
        std::string old_text = shown(old_display::format_single, bits, control, old_flags);
        std::string new_text = shown([](Single v, char* t) { return format_single(v, t); }, bits, control, new_flags);
        // Without the blank, as the batch and the library write it.
        uint16_t unsigned_flags = 0;
        std::string unsigned_text = shown([](Single v, char* t) { return format_single(v, t, PlusSign::None); }, bits,
                                          control, unsigned_flags);
        ++tally.checked;
        if (old_flags & x87_flag::precision) ++tally.with_precision;
        // Only a blank is removed; a minus sign stays in both styles.
        std::string old_unsigned = old_text[0] == ' ' ? old_text.substr(1) : old_text;
        bool text_differs = old_text != new_text || old_unsigned != unsigned_text;
        bool flags_differ = old_flags != new_flags || old_flags != unsigned_flags;
        tally.text_mismatches += text_differs;
        tally.flag_mismatches += flags_differ;
        if (text_differs || flags_differ) {
            std::lock_guard<std::mutex> hold(report_lock);
            if (reported++ < 20)
                std::fprintf(stderr, "MISMATCH %08X: old \"%s\" flags %02X, new \"%s\" flags %02X, \"%s\" flags %02X\n",
                             bits, old_text.c_str(), old_flags, new_text.c_str(), new_flags, unsigned_text.c_str(),
                             unsigned_flags);
        }
    }
    return tally;
}

}  // namespace

int main(int argc, char** argv) {
    EngineKind engine = engine_available(EngineKind::Hardware) ? EngineKind::Hardware : EngineKind::Software;
    // hardware_concurrency may return 0 when the number is unknown.
    uint32_t workers = std::max(1u, std::thread::hardware_concurrency());
    ArithmeticControl control = start_control_word;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--engine=software") == 0) engine = EngineKind::Software;
        else if (std::strcmp(argv[i], "--engine=hardware") == 0) engine = EngineKind::Hardware;
        else if (std::strncmp(argv[i], "--workers=", 10) == 0) workers = static_cast<uint32_t>(std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--control=", 10) == 0)
            control = static_cast<ArithmeticControl>(std::strtoul(argv[i] + 10, nullptr, 16));
        else {
            std::fprintf(stderr, "usage: %s [--engine=hardware|software] [--workers=N] [--control=HEX]\n", argv[0]);
            return 2;
        }
    }
    if (!engine_available(engine)) {
        std::fprintf(stderr, "that engine is not available on this host\n");
        return 2;
    }
    // Zero, which atoi also gives for text that is no number, would leave no thread to do the
    // sweep.
    if (workers == 0) return 2;
    std::printf("engine %s, control word %04Xh, %u workers, all 2^32 bit patterns\n",
                engine == EngineKind::Hardware ? "hardware" : "software", control, workers);
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    // Sized before the threads start, so each writes its own element without a lock and none is
    // moved.
    std::vector<Tally> tallies(workers);
    std::vector<std::thread> threads;
    for (uint32_t w = 0; w < workers; ++w)
        threads.emplace_back([&, w] { tallies[w] = sweep(engine, control, w, workers); });
    for (std::thread& t : threads) t.join();
    Tally total;
    for (const Tally& t : tallies) {
        total.checked += t.checked;
        total.text_mismatches += t.text_mismatches;
        total.flag_mismatches += t.flag_mismatches;
        total.with_precision += t.with_precision;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%" PRIu64 " patterns checked in %.0f s: %" PRIu64 " texts differ, %" PRIu64
                " flag words differ (%" PRIu64 " with the precision flag)\n",
                total.checked, seconds, total.text_mismatches, total.flag_mismatches, total.with_precision);
    // The count must be exact as well, so a sweep that skipped patterns cannot pass. The precision
    // count is only informative.
    return total.checked == (uint64_t{1} << 32) && total.text_mismatches == 0 && total.flag_mismatches == 0 ? 0 : 1;
}
