// Random entry texts through scan_number and read_field, single_of_field against an exact
// reading of the entry rules in integer arithmetic, and the exceptions an
// accepted value leaves against those of the arithmetic unit's own steps. The reference reads a
// field in two passes (first cut the number's characters out, then compute
// from the cut-out strings), rounds M x 10^k with its own powers of ten
// derived from exact big integers, and rounds to double and to Single by
// integer arithmetic.
//
//   entry_differential [--engine=hardware|software] [--count=N] [--seed=S] [--show=N]
//
// --show=N lists the first N texts with the program's outcome.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "decimal/field_conversion.h"
#include "decimal/field_conversion_internal.h"
#include "support/entry_texts.h"
#include "support/exact_reference.h"
#include "arithmetic/arithmetic.h"
#include "arithmetic/fused_operations.h"
#include "decimal/conversion_control.h"
#include "decimal/powers_of_ten.h"
#include "runtime/run_time_errors.h"

namespace {

using exact::Binary64;

// --- the reference ------------------------------------------------------------

bool number_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Unlike number_blank this leaves out the carriage return: one behind a type suffix is not skipped
// and becomes the terminator.
bool field_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// What a scan tells about one number. After an overflow value_bits stays 0 and both fits flags
// stay false, so a suffix check made on an overflowed number fails.
struct ReferenceScan {
    size_t end = 0;
    bool negative = false;
    bool overflow = false;
    uint64_t value_bits = 0;
    bool fits_int32 = false;
    bool fits_int16 = false;
    int64_t int_value = 0;
    // M and k of a decimal number with a non-zero digit.
    bool scaled = false;
    // The first 18 significant digits as an integer, so from 10^17 up to 10^18 - 1; the value is m
    // x 10^k without the sign.
    uint64_t m = 0;
    int k = 0;
};

// The table is built on the first call and then shared by all later ones.
const exact::PowerFactors& factors() {
    static const exact::PowerFactors f;
    return f;
}

uint64_t double_of_binary(Binary64 x, bool& overflow) { return exact::round_to_ieee(x, 53, -1022, 1023, 1023, overflow); }

// Undoes the encoding of a finite double; a zero of either sign gives the empty Binary64. An
// infinity would be read as an ordinary number, so callers must sort out overflow first.
Binary64 binary_of_double(uint64_t bits) {
    uint64_t field = (bits >> 52) & 0x7FF, fraction = bits & 0xFFFFFFFFFFFFF;
    if (field == 0 && fraction == 0) return {};
    Binary64 x = exact::of_integer(field ? (fraction | (uint64_t{1} << 52)) : fraction);
    // A normal double is its 53-bit integer times 2^(field - 1075): 1.0 has field 1023 and 2^52 x
    // 2^-52. Subnormals all share the scale 2^-1074. The exponent is added to lsb, to keep
    // whatever of_integer put there.
    x.lsb += field ? static_cast<int>(field) - 1075 : -1074;
    return x;
}

// Callers pass values that fit 32 signed bits, so the double is exact and the overflow flag can be
// dropped. Zero comes out as +0.
uint64_t double_of_integer(int64_t v) {
    bool unused = false;
    uint64_t magnitude = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    return double_of_binary(exact::of_integer(magnitude), unused) | (v < 0 ? uint64_t{1} << 63 : 0);
}

// Pass 1 cuts out sign, mantissa (digits and points) and exponent; pass 2
// computes.
ReferenceScan reference_decimal(const std::string& line, size_t at) {
    ReferenceScan r;
    size_t i = at;
    // Blanks may stand between any two characters of a decimal number, even between digits: "1 2"
    // reads as 12.
    auto blanks = [&] {
        while (i < line.size() && number_blank(line[i])) ++i;
    };
    // Past the end this gives a zero byte, which matches no branch, so the loops below stop
    // without bounds checks of their own.
    auto byte = [&] { return i < line.size() ? line[i] : '\0'; };
    blanks();
    if (byte() == '+' || byte() == '-') r.negative = line[i++] == '-';
    std::string before, after;  // digits before and after the point
    bool point = false, ended = false;
    for (;;) {
        blanks();
        char c = byte();
        if (digit(c)) {
            (point ? after : before).push_back(c);
            ++i;
        } else if (c == '.' && !point) {
            point = true;
            ++i;
        } else {
            // Reached with a point only when one was seen already. With no digits so far, as in
            // "..", the second point is consumed and the number is 0; with digits, as in "1.2.",
            // the number ends in front of it.
            if (c == '.' && before.empty() && after.empty()) {
                ++i;
                ended = true;
            }
            break;
        }
    }
    bool letter = false;
    bool exponent_negative = false;
    std::string exponent_digits;
    if (!ended) {
        blanks();
        // The letter needs no digits on either side: "E5" is 0 and "1E" is 1. It still makes the
        // number a non-integer for the reading below.
        if (upper(byte()) == 'E' || upper(byte()) == 'D') {
            letter = true;
            ++i;
            blanks();
            if (byte() == '+' || byte() == '-') exponent_negative = line[i++] == '-';
            for (;;) {
                blanks();
                if (!digit(byte())) break;
                exponent_digits.push_back(line[i++]);
            }
        }
    }
    // A number that its second point ended stops right there.
    if (!ended) blanks();
    // The end lies behind trailing blanks as well, so the caller finds the suffix of "12 %"
    // directly here.
    r.end = i;

    // The plain-integer reading.
    std::string all = before + after;
    // A point or an exponent letter rules out the integer reading whatever the value, so "5." and
    // "5E0" fit neither integer type.
    if (!all.empty() && !point && !letter) {
        size_t first = all.find_first_not_of('0');
        std::string significant = first == std::string::npos ? "0" : all.substr(first);
        // The length test comes first because stoull throws on a string too long for 64 bits; ten
        // digits are enough for 4294967295. Leading zeros are gone by now and do not count.
        if (significant.size() <= 10 && std::stoull(significant) <= 0xFFFFFFFFull) {
            int64_t v = static_cast<int64_t>(std::stoull(significant));
            if (r.negative) v = -v;
            r.fits_int32 = v >= INT32_MIN && v <= INT32_MAX;
            r.fits_int16 = v >= INT16_MIN && v <= INT16_MAX;
            r.int_value = v;
        }
    }

    size_t first = all.find_first_not_of('0');
    // Without a non-zero digit the result is +0 even for "-0", and no exponent can make it
    // overflow.
    if (first == std::string::npos) return r;  // +0
    // Digits after the 18th are cut off, not rounded; shorter numbers are filled up with zeros.
    // The position below makes up for both.
    std::string m = all.substr(first, 18);
    m.resize(18, '0');
    // "12.5" has position 2, so M = 125000000000000000 and k = 2 - 18 = -16. "0.05" has two
    // leading zeros and one digit before the point: position 1 - 2 = -1, M = 5 x 10^17, k = -19.
    int position = static_cast<int>(before.size()) - static_cast<int>(first);  // digits before the point
    int64_t exponent = 0;
    // Saturating at 32767 keeps a long run of exponent digits from overflowing the integer.
    for (char c : exponent_digits) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 32767);
    if (exponent_negative) exponent = -exponent;
    // The clamp does not change the outcome: with M at least 10^17, k = 314 is far above the
    // double range, and with M below 10^18, k = -346 stays under 10^-328, less than half the
    // smallest subnormal.
    int64_t k = std::clamp<int64_t>(exponent + position - 18, -346, 314);
    r.scaled = true;
    r.m = std::stoull(m);
    r.k = static_cast<int>(k);
    Binary64 magnitude = factors().scale(exact::of_integer(r.m), r.k);
    // The bound is the largest finite double, 53 one bits with the lowest worth 2^971. Reaching it
    // already counts as overflow, so the rounding below cannot leave the finite range.
    if (exact::at_least(magnitude, Binary64{0xFFFFFFFFFFFFF800, 1023 - 63})) {
        r.overflow = true;
        return r;
    }
    bool unused = false;
    // The sign survives underflow: "-1E-400" gives -0, while an entered "-0" returned +0 above.
    r.value_bits = double_of_binary(magnitude, unused) | (r.negative ? uint64_t{1} << 63 : 0);
    return r;
}

// Reads the part behind the radix prefix. A sign is allowed here, as in "&H-FF", but blanks are
// not skipped, so the first one ends the digits. No digits at all give 0.
ReferenceScan reference_radix(const std::string& line, size_t at, int radix) {
    ReferenceScan r;
    size_t i = at;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) r.negative = line[i++] == '-';
    std::string digits;
    auto value_of = [&](char c) {
        // The 99 fails the radix test for any radix used here, as does an 8 in octal. In
        // hexadecimal D and E are digits, never exponent letters.
        int v = digit(c) ? c - '0' : (upper(c) >= 'A' && upper(c) <= 'F') ? upper(c) - 'A' + 10 : 99;
        return v < radix ? v : -1;
    };
    while (i < line.size() && value_of(line[i]) >= 0) digits.push_back(line[i++]);
    r.end = i;
    // Exact value of the digits, as far as 33 bits tell.
    uint64_t n = 0;
    for (char c : digits) {
        n = n * static_cast<uint64_t>(radix) + static_cast<uint64_t>(value_of(c));
        // Leaving at the first value above 32 bits keeps n from wrapping. The end is already set
        // behind all digits, however many there are.
        if (n > 0xFFFFFFFFull) {
            r.overflow = true;
            return r;
        }
    }
    int64_t signed_n = r.negative ? -static_cast<int64_t>(n) : static_cast<int64_t>(n);
    // N with its sign decides both ranges; the 16-bit one only where the
    // 32-bit one holds.
    r.fits_int32 = signed_n >= INT32_MIN && signed_n <= INT32_MAX;
    // Two's complement reading of the 32-bit result.
    int64_t v = signed_n & 0xFFFFFFFF;
    // "&HFFFFFFFF" becomes -1 and "&H-FFFFFFFF" becomes 1; both have a 32-bit pattern but fail
    // fits_int32, since their signed N lies outside the range.
    if (v >= 0x80000000) v -= 0x100000000;
    r.int_value = v;
    r.fits_int16 = r.fits_int32 && v >= INT16_MIN && v <= INT16_MAX;
    r.value_bits = double_of_integer(v);
    return r;
}

// The result both sides are compared by. A refusal leaves single and terminator at 0, so two
// refusals are equal when their codes are.
struct Outcome {
    std::optional<ErrorCode> error;
    uint32_t single = 0;
    size_t terminator = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Applies the field rules in order: leading blanks, radix prefix, number, suffix with its range
// check, overflow, rounding to Single, trailing blanks.
Outcome reference_field(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && field_blank(line[i])) ++i;
    int radix = 10;
    if (i < line.size() && line[i] == '&') {
        ++i;
        char c = i < line.size() ? upper(line[i]) : '\0';
        // A bare '&' means octal as well, so "&17" is 15; only a letter H or O is consumed here.
        radix = c == 'H' ? 16 : 8;
        if (c == 'H' || c == 'O') ++i;
    }
    ReferenceScan s = radix == 10 ? reference_decimal(line, i) : reference_radix(line, i, radix);
    i = s.end;
    char suffix = i < line.size() ? line[i] : '\0';
    // Without the '&' suffix a pattern from 8000 to FFFF hex is a negative 16-bit number: "&HFFFF"
    // is -1 and "&HFFFF&" is 65535. An explicit minus sign switches this off.
    if (radix != 10 && suffix != '&' && !s.overflow) {
        if (!s.negative && s.int_value >= 0x8000 && s.int_value <= 0xFFFF) {
            s.int_value -= 0x10000;
            s.value_bits = double_of_integer(s.int_value);
        }
        // Has to be worked out again after the change above, so that "&HFFFF%" passes as -1.
        // "&HFFFFFFFF%" still fails through fits_int32.
        s.fits_int16 = s.fits_int32 && s.int_value >= INT16_MIN && s.int_value <= INT16_MAX;
    }
    Outcome o;
    // The suffix check goes before the overflow check: "1E999%" is a type mismatch, "1E999" an
    // overflow. The suffixes '!' and '#' set no range.
    if (suffix == '%' && !s.fits_int16) o.error = error_code::type_mismatch;
    if (suffix == '&' && !s.fits_int32) o.error = error_code::type_mismatch;
    if (o.error) return o;
    if (suffix == '!' || suffix == '#' || suffix == '%' || suffix == '&') ++i;
    if (s.overflow) {
        o.error = error_code::overflow;
        return o;
    }
    bool overflow = false;
    // The Single is rounded from the double, not from the digits. "1.0000000596046448" lies just
    // above the midpoint 1 + 2^-24, but its double is exactly that midpoint, and the tie goes to
    // the even 1.0.
    uint32_t magnitude = static_cast<uint32_t>(exact::round_to_ieee(binary_of_double(s.value_bits & ~(uint64_t{1} << 63)), 24,
                                                                    -126, 127, 127, overflow));
    if (overflow) {
        o.error = error_code::overflow;
        return o;
    }
    o.single = magnitude | static_cast<uint32_t>((s.value_bits >> 63) << 31);
    while (i < line.size() && field_blank(line[i])) ++i;
    // The index of the first character the field did not use, equal to the length when nothing is
    // left.
    o.terminator = i;
    return o;
}

// --- the program's side -----------------------------------------------------

struct Refused {
    ErrorCode code;
};
// Throwing takes control out of the program's code and back to program_field, with the code as the
// only result.
[[noreturn]] void refuse(ErrorCode code) { throw Refused{code}; }

Outcome program_field(const std::string& line) {
    Outcome o;
    // The intercept is set only around the program's calls; the catch falls through to the line
    // that clears it, so a refusal removes it too.
    set_error_intercept(&refuse);
    try {
        FieldRecord f = read_field(reinterpret_cast<const uint8_t*>(line.c_str()), 0);
        o.single = single_of_field(f).bits;
        o.terminator = f.terminator_position;
    } catch (const Refused& r) {
        o.error = r.code;
    }
    clear_error_intercept();
    return o;
}

// The flags of M x 10^k run on the unit, chain and stores, from a clean
// status word.
uint16_t unit_flags(const ReferenceScan& r) {
    reset_arithmetic();
    const ExtendedReal* chain[max_chain_factors];
    int count = power_of_ten_factors(r.k, chain);
    uint64_t bits = 0;
    // The limit is the same largest double as in reference_decimal, here with a biased exponent:
    // 0x43FE - 0x3FFF = 1023. The chain works on the magnitude, and the sign joins only for the
    // store to a Single.
    if (fp_multiply_chain_to_double(extended_of_integer(r.m), chain, count, ExtendedReal{0xFFFFFFFFFFFFF800, 0x43FE}, bits))
        fp_store_single_of_double(bits | (r.negative ? uint64_t{1} << 63 : 0));
    return arithmetic_flags();
}

// --- the texts ----------------------------------------------------------------

class TextMaker {
public:
    // All choices come from this one generator, so a seed fixes the whole sequence of texts; an
    // extra pick anywhere changes all that follow.
    explicit TextMaker(uint64_t seed) : random_(seed) {}

    std::string next() {
        std::string t;
        // Six of the ten picks, 4 to 9, fall to the default and make decimal numbers.
        switch (pick(10)) {
        case 0: t = junk(); break;
        case 1: t = radix(); break;
        case 2: t = boundary(); break;
        case 3: t = midpoint(); break;
        default: t = decimal(); break;
        }
        if (t.size() > 255) t.resize(255);
        return t;
    }

private:
    std::mt19937_64 random_;
    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
    // A character repeated in the set is drawn more often: in blanks() the space comes up two
    // times in five.
    char one_of(const char* set) { return set[pick(static_cast<unsigned>(std::strlen(set)))]; }

    // The chance is a percentage for each further blank, so it must stay below 100 for the loop to
    // end.
    std::string blanks(unsigned chance) {
        std::string b;
        while (pick(100) < chance) b.push_back(one_of("  \t\n\r"));
        return b;
    }
    // Gives up to most random digits, possibly none, and one time in four puts up to 24 zeros in
    // front. These exercise the leading-zero count and the digit position.
    std::string digits(unsigned most) {
        std::string d;
        unsigned n = pick(most + 1);
        if (pick(4) == 0) d.append(pick(25), '0');
        for (unsigned i = 0; i < n; ++i) {
            d.push_back(static_cast<char>('0' + pick(10)));
            if (pick(40) == 0) d += blanks(50);
        }
        return d;
    }
    std::string decimal() {
        std::string t = blanks(20);
        if (pick(3) == 0) t.push_back(one_of("+-"));
        t += blanks(10);
        // One time in five the limit is 45 digits, well past the 18 that go into M.
        t += digits(pick(5) == 0 ? 45 : 12);
        if (pick(2) == 0) {
            t.push_back('.');
            t += digits(pick(5) == 0 ? 45 : 10);
        }
        if (pick(30) == 0) t.push_back('.');
        if (pick(2) == 0) {
            t += blanks(10);
            t.push_back(one_of("EeDd"));
            t += blanks(10);
            if (pick(2) == 0) t.push_back(one_of("+-"));
            // Up to seven nines take the exponent beyond the point where the reference saturates
            // it.
            t += pick(10) == 0 ? std::string(pick(8), '9') : digits(3);
        }
        t += tail();
        return t;
    }
    std::string radix() {
        std::string t = blanks(20);  // first: the operands of + have no order
        t += radix_text(random_);
        return t + tail();
    }
    std::string boundary() {
        // Texts at or next to a limit: the ends of the Single and double ranges, the 16-bit and
        // 32-bit borders, and 16777217, which is 2^24 + 1 and the first integer a Single cannot
        // hold. 7.006492E-46 and 7.006493E-46 lie on either side of half the smallest Single.
        static const char* const texts[] = {"3.4028235E38", "3.40282357E38", "3.4028235677973366E38", "3.4028235677973362E38",
                                            "1.7976931348623157E308", "1.7976931348623158E308", "1.401298E-45", "7.006492E-46",
                                            "7.006493E-46", "2.4703282292062327E-324", "1.1754942E-38", "1.0000000596046448",
                                            "16777217", "&HFFFF", "&H8000", "&HFFFFFFFF", "-2147483648", "2147483648",
                                            "&37777777777", "&H-FFFFFFFF", "..", ". .", "1E-45"};
        std::string t = texts[pick(static_cast<unsigned>(std::size(texts)))];
        return t + tail();
    }
    std::string midpoint() {
        std::string t = midpoint_text(random_);  // first: the operands of + have no order
        return t + tail();
    }
    std::string junk() {
        std::string t;
        unsigned n = pick(20);
        for (unsigned i = 0; i < n; ++i) t.push_back(one_of("0123456789.+-eEdD &HhOo!#%,$ \t\r\n9"));
        return t;
    }
    // Adds blanks, a suffix and a stray character, each only sometimes, to test where a field ends
    // and which suffixes it refuses.
    std::string tail() {
        std::string t = blanks(15);
        if (pick(4) == 0) t.push_back(one_of("!#%&"));
        t += blanks(15);
        if (pick(10) == 0) t.push_back(one_of(",x.%&-"));
        return t;
    }
};

// Writes out tabs and line ends as escapes, so each report stays on one line.
std::string shown(const std::string& text) {
    std::string s;
    for (char c : text) {
        if (c == '\t') s += "\\t";
        else if (c == '\n') s += "\\n";
        else if (c == '\r') s += "\\r";
        else s.push_back(c);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    EngineKind engine = engine_available(EngineKind::Hardware) ? EngineKind::Hardware : EngineKind::Software;
    uint64_t count = 1000000, seed = 1, show = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--engine=software") == 0) engine = EngineKind::Software;
        else if (std::strcmp(argv[i], "--engine=hardware") == 0) engine = EngineKind::Hardware;
        else if (std::strncmp(argv[i], "--count=", 8) == 0) count = std::strtoull(argv[i] + 8, nullptr, 10);
        else if (std::strncmp(argv[i], "--seed=", 7) == 0) seed = std::strtoull(argv[i] + 7, nullptr, 10);
        else if (std::strncmp(argv[i], "--show=", 7) == 0) show = std::strtoull(argv[i] + 7, nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [--engine=hardware|software] [--count=N] [--seed=S] [--show=N]\n", argv[0]);
            return 2;
        }
    }
    if (!engine_available(engine)) return 2;
    select_engine(engine);
    set_arithmetic_control(start_control_word);

    auto start = std::chrono::steady_clock::now();
    TextMaker maker(seed);
    uint64_t mismatches = 0, refused = 0;
    for (uint64_t n = 0; n < count; ++n) {
        std::string text = maker.next();
        Outcome want = reference_field(text);
        // Clears the flags of the previous round. They are read right after the field is
        // converted, before scan_number or unit_flags can change them.
        reset_arithmetic();
        Outcome got = program_field(text);
        uint16_t got_flags = arithmetic_flags();
        // Counts what the reference refuses, whether or not the program agrees.
        refused += want.error.has_value();
        if (n < show)
            std::printf("\"%s\" -> %s %08X, terminator at %zu\n", shown(text).c_str(),
                        got.error ? (*got.error == 6 ? "Overflow" : "Type mismatch") : "value", got.single, got.terminator);
        if (got != want) {
            // One counter serves all three checks: a text can add up to three, and after ten in
            // total nothing more is printed while the count goes on.
            if (mismatches++ < 10)
                std::fprintf(stderr, "MISMATCH \"%s\": program %s %08X at %zu, rules %s %08X at %zu\n", shown(text).c_str(),
                             got.error ? (*got.error == 6 ? "Overflow" : "Type mismatch") : "value", got.single,
                             got.terminator, want.error ? (*want.error == 6 ? "Overflow" : "Type mismatch") : "value",
                             want.single, want.terminator);
        }
        // The scan alone, for the fields the field rules do not look into.
        size_t at = 0;
        while (at < text.size() && field_blank(text[at])) ++at;
        // Radix numbers are compared through the field only; the scan and flag checks below are
        // for decimal ones.
        if (at < text.size() && text[at] == '&') continue;
        ReferenceScan r = reference_decimal(text, at);
        ScannedNumber s = scan_number(reinterpret_cast<const uint8_t*>(text.c_str()), at, 10);
        // Value bits are compared only without overflow and the integer only when it fits 32 bits;
        // outside those cases the two sides may differ there.
        bool same = s.end == r.end && s.scan.overflow == r.overflow && s.scan.fits_int32 == r.fits_int32 &&
                    s.scan.fits_int16 == r.fits_int16 && (r.overflow || s.scan.value_bits == r.value_bits) &&
                    (!r.fits_int32 || s.scan.int_value == r.int_value);
        if (!same && mismatches++ < 10)
            std::fprintf(stderr, "SCAN MISMATCH \"%s\": program end %zu bits %016" PRIX64 ", rules end %zu bits %016" PRIX64 "\n",
                         shown(text).c_str(), s.end, s.scan.value_bits, r.end, r.value_bits);
        // An accepted value: the exceptions the unit's own steps (the chain,
        // the store to a double, the store to a Single) leave.
        if (!got.error && r.scaled) {
            // This resets the flags itself, which is why the program's were saved above. Zeros
            // never get here, as they have no M and k to run.
            uint16_t want_flags = unit_flags(r);
            if (want_flags != got_flags && mismatches++ < 10)
                std::fprintf(stderr, "FLAGS MISMATCH \"%s\": program %02X, unit %02X\n", shown(text).c_str(), got_flags,
                             want_flags);
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("engine %s, seed %" PRIu64 "\ntexts checked: %" PRIu64 " (%" PRIu64 " refused by the rules)\n",
                engine == EngineKind::Hardware ? "hardware" : "software", seed, count, refused);
    std::printf("mismatches: %" PRIu64 "\ntime: %.1f s\n", mismatches, seconds);
    return mismatches == 0 ? 0 : 1;
}
