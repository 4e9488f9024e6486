#include "decimal/powers_of_ten.h"

#include <bit>

#include "arithmetic/fused_operations.h"

namespace {

// clang-format off
// significand           sign+exponent     value
constexpr std::array<ExtendedReal, power_table_half_size> positive_powers = {{
    {0xA000000000000000, 0x4002},  // 10^1
    {0xC800000000000000, 0x4005},  // 10^2
    {0xFA00000000000000, 0x4008},  // 10^3
    {0x9C40000000000000, 0x400C},  // 10^4
    {0xC350000000000000, 0x400F},  // 10^5
    {0xF424000000000000, 0x4012},  // 10^6
    {0x9896800000000000, 0x4016},  // 10^7
    {0xBEBC200000000000, 0x4019},  // 10^8
    {0x8E1BC9BF04000000, 0x4034},  // 10^16
    {0xD3C21BCECCEDA100, 0x404E},  // 10^24
    {0x9DC5ADA82B70B59E, 0x4069},  // 10^32
    {0xEB194F8E1AE525FD, 0x4083},  // 10^40
    {0xAF298D050E4395D7, 0x409E},  // 10^48
    {0x82818F1281ED44A0, 0x40B9},  // 10^56
    {0xC2781F49FFCFA6D5, 0x40D3},  // 10^64
    {0x93BA47C980E98CE0, 0x41A8},  // 10^128
    {0xE070F78D3927556B, 0x427C},  // 10^192
    {0xAA7EEBFB9DF9DE8E, 0x4351},  // 10^256
    {0x81842F29F2CCE376, 0x4426},  // 10^320
}};

constexpr std::array<ExtendedReal, power_table_half_size> reciprocal_powers = {{
    {0xCCCCCCCCCCCCCCCD, 0x3FFB},  // 10^-1
    {0xA3D70A3D70A3D70A, 0x3FF8},  // 10^-2
    {0x83126E978D4FDF3B, 0x3FF5},  // 10^-3
    {0xD1B71758E219652C, 0x3FF1},  // 10^-4
    {0xA7C5AC471B478423, 0x3FEE},  // 10^-5
    {0x8637BD05AF6C69B6, 0x3FEB},  // 10^-6
    {0xD6BF94D5E57A42BC, 0x3FE7},  // 10^-7
    {0xABCC77118461CEFD, 0x3FE4},  // 10^-8
    {0xE69594BEC44DE15B, 0x3FC9},  // 10^-16
    {0x9ABE14CD44753B53, 0x3FAF},  // 10^-24
    {0xCFB11EAD453994BA, 0x3F94},  // 10^-32
    {0x8B61313BBABCE2C6, 0x3F7A},  // 10^-40
    {0xBB127C53B17EC159, 0x3F5F},  // 10^-48
    {0xFB158592BE068D2F, 0x3F44},  // 10^-56
    {0xA87FEA27A539E9A5, 0x3F2A},  // 10^-64
    {0xDDD0467C64BCE4A1, 0x3E55},  // 10^-128
    {0x91FF83775423CC06, 0x3D81},  // 10^-192
    {0xC0314325637A193A, 0x3CAC},  // 10^-256
    {0xFD00B897478238D1, 0x3BD7},  // 10^-320
}};
// clang-format on

// An unsigned integer of 42 32-bit limbs (1344 bits), little-endian, for
// the truncated powers computed at compile time.
struct WideNatural {
    static constexpr int limbs = 42;
    std::array<uint32_t, limbs> limb{};

    constexpr void multiply_by_ten() {
        uint64_t carry = 0;
        for (uint32_t& l : limb) {
            uint64_t product = uint64_t{l} * 10 + carry;
            l = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
    }
    // Floor division; floor(floor(x / 10) / 10) = floor(x / 100), so
    // repeated steps stay exact.
    constexpr void divide_by_ten() {
        uint64_t remainder = 0;
        for (int i = limbs - 1; i >= 0; --i) {
            uint64_t part = (remainder << 32) | limb[static_cast<size_t>(i)];
            limb[static_cast<size_t>(i)] = static_cast<uint32_t>(part / 10);
            remainder = part % 10;
        }
    }
    constexpr int bit_length() const {
        for (int i = limbs - 1; i >= 0; --i)
            if (limb[static_cast<size_t>(i)] != 0) return 32 * i + std::bit_width(limb[static_cast<size_t>(i)]);
        return 0;
    }
    constexpr bool bit(int n) const { return (limb[static_cast<size_t>(n / 32)] >> (n % 32)) & 1; }
    // The 64 bits from the top one down, cut (zeros below the lowest bit).
    constexpr uint64_t top_64_bits() const {
        int length = bit_length();
        uint64_t top = 0;
        for (int n = length - 1; n >= length - 64; --n) top = (top << 1) | (n >= 0 && bit(n) ? 1 : 0);
        return top;
    }
};

// 10^k for k >= 0 exactly, and floor(2^1340 / 10^-k) for k < 0, whose top
// 64 bits are those of 10^k cut (at least 190 bits remain at k = -346).
constexpr int reciprocal_scale = 1340;
constexpr auto truncated_table = [] {
    std::array<TruncatedPower, highest_power - lowest_power + 1> table{};
    WideNatural x;
    x.limb[0] = 1;
    for (int k = 0; k <= highest_power; ++k) {
        table[static_cast<size_t>(k - lowest_power)] = {x.top_64_bits(), x.bit_length() - 1};
        x.multiply_by_ten();
    }
    x = WideNatural{};
    x.limb[reciprocal_scale / 32] = uint32_t{1} << (reciprocal_scale % 32);
    for (int k = -1; k >= lowest_power; --k) {
        x.divide_by_ten();
        table[static_cast<size_t>(k - lowest_power)] = {x.top_64_bits(),
                                                                  x.bit_length() - 1 - reciprocal_scale};
    }
    return table;
}();

constexpr ExtendedReal one = {0x8000000000000000, 0x3FFF};

constexpr ChainFactors chain_factors_of(const std::array<ExtendedReal, power_table_half_size>& half) {
    ChainFactors factors{};
    for (size_t position = 0; position < 3; ++position) {
        factors[position][0] = one;
        for (size_t digit = 1; digit < 8; ++digit) {
            size_t index = position * 7 + digit - 1;
            factors[position][digit] = index < half.size() ? half[index] : one;  // 10^(64 x 6) and up: unused
        }
    }
    return factors;
}

}  // namespace

constexpr std::array<ChainFactors, 2> chain_factors = {chain_factors_of(positive_powers),
                                                       chain_factors_of(reciprocal_powers)};

// Numeric entry tells without the chain that the chain's first product is
// inexact whenever that product's factor is a reciprocal power and M has at
// least two padding zeros (a plain integer of up to 10 digits is one such):
// that takes every reciprocal power to end in at most two zero bits.
constexpr bool reciprocal_factors_end_in_few_zeros = [] {
    for (const ExtendedReal& power : reciprocal_powers)
        if (std::countr_zero(power.significand) > 2) return false;
    return true;
}();
static_assert(reciprocal_factors_end_in_few_zeros);
constexpr std::array<TruncatedPower, highest_power - lowest_power + 1> truncated_powers =
    truncated_table;

const std::array<ExtendedReal, power_table_half_size>& power_table(PowerHalf half) {
    return half == PowerHalf::Positive ? positive_powers : reciprocal_powers;
}

int power_of_ten_factors(int k, const ExtendedReal** factors) {
    const auto& table = k > 0 ? positive_powers : reciprocal_powers;
    unsigned magnitude = static_cast<unsigned>(k < 0 ? -k : k);
    // Octal digit d at position 0, 1, 2 selects 10^(d), 10^(8d), 10^(64d).
    int count = 0;
    for (unsigned position = 0; position < 3 && magnitude != 0; ++position, magnitude >>= 3) {
        unsigned digit = magnitude & 7;
        if (digit != 0) factors[count++] = &table[position * 7 + digit - 1];
    }
    return count;
}

ExtendedReal multiply_by_power_of_ten(ExtendedReal x, int k) {
    const ExtendedReal* factors[max_chain_factors];
    return fp_multiply_chain(x, factors, power_of_ten_factors(k, factors));
}
