// Every finite binary32 value, both signs, through format_single, against
// an exact reading of the display rules in integer arithmetic: the decimal
// exponent by comparison with exact powers of ten, the scaling by the octal
// digits of k with each product rounded to 64 bits, the check against
// 1 - 922 x 2^-64, the 72-bit fraction plus the bias, 16 truncated digits,
// the 8th digit deciding, the layout. Each value's shown text is also held
// against the exact decimal value (seven digits, ties away from zero); the
// few values the bias moves are counted and listed, not failed.
//
//   display_sweep [--engine=hardware|software] [--workers=N] [--step=N]
//
// --step=N checks every Nth magnitude (a quick run). The workers are
// processes: the arithmetic unit is one record for the whole program, made
// for one thread.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "decimal/display_digits.h"
#include "support/exact_reference.h"
#include "arithmetic/arithmetic.h"

namespace {

using exact::Binary64;
using exact::Natural;

constexpr uint32_t first_non_finite = 0x7F800000;

struct Reference {
    exact::PowerFactors factors;
    std::array<Natural, 46> powers_of_ten;  // 10^0 .. 10^45

    Reference() {
        for (unsigned n = 0; n < powers_of_ten.size(); ++n) powers_of_ten[n] = Natural::power_of_ten(n);
    }

    // S and E with magnitude = S x 2^E.
    static void split(uint32_t bits, uint64_t& s, int& e) {
        uint32_t field = bits >> 23;
        s = bits & 0x7FFFFF;
        e = -149;
        if (field != 0) {
            s |= 0x800000;
            e = static_cast<int>(field) - 150;
        }
    }

    // S x 2^E >= 10^j, exactly.
    bool at_least_power(uint64_t s, int e, int j) const {
        Natural lhs = Natural::of(s), rhs = Natural::of(1);
        if (j >= 0) rhs = powers_of_ten[static_cast<size_t>(j)];
        else lhs = times(powers_of_ten[static_cast<size_t>(-j)], s);
        if (e >= 0) lhs.shift_left(static_cast<unsigned>(e));
        else rhs.shift_left(static_cast<unsigned>(-e));
        return compare(lhs, rhs) >= 0;
    }

    static Natural times(Natural n, uint64_t small) {
        // small < 2^32 here
        n.multiply(static_cast<uint32_t>(small));
        return n;
    }

    // k with 10^(k-1) <= m < 10^k.
    int decimal_exponent(uint64_t s, int e) const {
        int j = 0;
        while (j > -45 && !at_least_power(s, e, j)) --j;
        while (j < 38 && at_least_power(s, e, j + 1)) ++j;
        return j + 1;
    }

    // The shown text (sign and number) of a positive magnitude; `k_out` gets
    // the exact decimal exponent.
    std::string shown(uint32_t magnitude, int& k_out) const {
        if (magnitude == 0) return "0";
        uint64_t s;
        int e;
        split(magnitude, s, e);
        // 1. k, exactly; m in the 80-bit format is exact.
        int k = k_out = decimal_exponent(s, e);
        Binary64 y = exact::of_integer(s);
        y.lsb += e;
        // 2. y = m x 10^-k, each factor's product rounded.
        y = factors.scale(y, -k);
        // 3. At or above 1 - 922 x 2^-64: once more times 0.1.
        if (exact::at_least(y, Binary64{0xFFFFFFFFFFFFFC66, -64})) {
            y = exact::multiply(y, factors.reciprocal[0]);
            ++k;
        }
        // 4. A 72-bit fraction plus the bias; 16 digits, one at a time.
        int to_72 = y.lsb + 72;
        exact::U128 f = to_72 >= 0 ? exact::U128{y.significand} << to_72 : exact::U128{y.significand} >> -to_72;
        f += exact::U128{922} << 8;
        const exact::U128 unit = exact::U128{1} << 72;
        std::string digits;
        for (int i = 0; i < 16; ++i) {
            f *= 10;
            digits += static_cast<char>('0' + static_cast<int>(f >> 72));
            f &= unit - 1;
        }
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        int q = k - static_cast<int>(digits.size());
        // 5. Seven digits: the 8th decides.
        if (digits.size() > 7) {
            uint64_t d7 = std::stoull(digits.substr(0, 7));
            if (digits[7] >= '5') ++d7;
            q += static_cast<int>(digits.size()) - 7;
            while (d7 % 10 == 0) {
                d7 /= 10;
                ++q;
            }
            digits = std::to_string(d7);
        }
        // 6. The layout.
        int n = static_cast<int>(digits.size());
        std::string text;
        if (q >= -7 && n + q <= 7) {
            if (q >= 0) {
                text.append(digits).append(static_cast<size_t>(q), '0');
            } else if (n + q > 0) {
                text.append(digits, 0, static_cast<size_t>(n + q)).push_back('.');
                text.append(digits, static_cast<size_t>(n + q));
            } else {
                text.push_back('.');
                text.append(static_cast<size_t>(-(n + q)), '0').append(digits);
            }
            return text;
        }
        int x = q + n - 1;
        text.push_back(digits[0]);
        if (n > 1) text.append(1, '.').append(digits, 1);
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "E%c%02d", x < 0 ? '-' : '+', x < 0 ? -x : x);
        return text.append(exponent);
    }
};

struct Tally {
    uint64_t checked = 0;
    uint64_t mismatches = 0;
    uint64_t moved_by_bias = 0;
};

Tally sweep(const Reference& reference, uint32_t worker, uint32_t workers, uint32_t step) {
    Tally tally;
    unsigned reported = 0, listed = 0;
    for (uint64_t index = uint64_t{worker} * step; index < first_non_finite; index += uint64_t{workers} * step) {
        uint32_t magnitude = static_cast<uint32_t>(index);
        int k = 0;
        std::string expected = reference.shown(magnitude, k);
        if (!exact::is_seven_digit_rounding(magnitude, k, expected)) {
            ++tally.moved_by_bias;
            if (listed++ < 5) std::fprintf(stderr, "not the exact 7-digit rounding: %08X shown %s\n", magnitude, expected.c_str());
        }
        for (uint32_t sign : {0u, 0x80000000u}) {
            std::string want(1, sign && magnitude ? '-' : ' ');
            want.append(expected);
            std::string got = format_single(Single{sign | magnitude});
            ++tally.checked;
            if (got != want) {
                ++tally.mismatches;
                if (reported++ < 10)
                    std::fprintf(stderr, "MISMATCH %08X: format_single \"%s\", rules \"%s\"\n", sign | magnitude, got.c_str(),
                                 want.c_str());
            }
        }
    }
    return tally;
}

}  // namespace

int main(int argc, char** argv) {
    EngineKind engine = engine_available(EngineKind::Hardware) ? EngineKind::Hardware : EngineKind::Software;
    uint32_t workers = std::max(1u, std::thread::hardware_concurrency());
    uint32_t step = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--engine=software") == 0) engine = EngineKind::Software;
        else if (std::strcmp(argv[i], "--engine=hardware") == 0) engine = EngineKind::Hardware;
        else if (std::strncmp(argv[i], "--workers=", 10) == 0) workers = static_cast<uint32_t>(std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--step=", 7) == 0) step = static_cast<uint32_t>(std::atoi(argv[i] + 7));
        else {
            std::fprintf(stderr, "usage: %s [--engine=hardware|software] [--workers=N] [--step=N]\n", argv[0]);
            return 2;
        }
    }
    if (!engine_available(engine)) {
        std::fprintf(stderr, "that engine is not available on this host\n");
        return 2;
    }
    if (workers == 0 || step == 0) return 2;
    std::printf("engine %s, %u workers, every %u. magnitude\n", engine == EngineKind::Hardware ? "hardware" : "software",
                workers, step);
    std::fflush(stdout);

    auto start = std::chrono::steady_clock::now();
    Reference reference;
    std::vector<std::pair<pid_t, int>> children;
    for (uint32_t w = 0; w < workers; ++w) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            select_engine(engine);
            set_arithmetic_control(start_control_word);
            Tally t = sweep(reference, w, workers, step);
            ssize_t written = write(fds[1], &t, sizeof t);
            _exit(written == static_cast<ssize_t>(sizeof t) ? 0 : 1);
        }
        close(fds[1]);
        children.emplace_back(pid, fds[0]);
    }
    Tally total;
    bool failed = false;
    for (auto [pid, fd] : children) {
        Tally t;
        if (read(fd, &t, sizeof t) != static_cast<ssize_t>(sizeof t)) failed = true;
        close(fd);
        int status = 0;
        waitpid(pid, &status, 0);
        failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        total.checked += t.checked;
        total.mismatches += t.mismatches;
        total.moved_by_bias += t.moved_by_bias;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("values checked: %" PRIu64 "\nmismatches: %" PRIu64 "\n", total.checked, total.mismatches);
    std::printf("magnitudes whose shown text is not the exact 7-digit rounding: %" PRIu64 "\n", total.moved_by_bias);
    std::printf("time: %.1f s\n", seconds);
    if (failed) std::printf("a worker failed\n");
    return failed || total.mismatches != 0 ? 1 : 0;
}
