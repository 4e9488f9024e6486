// A small unsigned big integer for the exact checks of the conversion
// tests.
#pragma once

#include <cstdint>
#include <vector>

namespace test_exact {

// A small unsigned big integer, 32-bit limbs, little-endian.
struct Big {
    // Each element keeps its value below 2^32; the upper half is room for products and carries.
    // After trim the top limb is nonzero and the number zero is an empty vector.
    std::vector<uint64_t> limb;

    static Big of(uint64_t v) {
        Big b;
        b.limb = {v & 0xFFFFFFFF, v >> 32};
        b.trim();
        return b;
    }
    static Big power_of_ten(int n) {
        Big b = of(1);
        for (int i = 0; i < n; ++i) b.multiply(10);
        return b;
    }
    static Big power_of_two(int n) {
        Big b = of(1);
        b.shift_left(n);
        return b;
    }
    void trim() {
        while (!limb.empty() && limb.back() == 0) limb.pop_back();
    }
    void multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (uint64_t& l : limb) {
            // The largest case, (2^32 - 1)^2 + (2^32 - 1), stays below 2^64, so the product cannot
            // overflow.
            uint64_t product = l * factor + carry;
            l = product & 0xFFFFFFFF;
            carry = product >> 32;
        }
        if (carry) limb.push_back(carry);
    }
    // Whole limbs go in at the low end, then everything moves by the remaining 0 to 31 bits.
    // Shifting 1 by 70 inserts two limbs and shifts by 6, giving {0, 0, 64}.
    void shift_left(int bits) {
        limb.insert(limb.begin(), static_cast<size_t>(bits / 32), 0);
        bits %= 32;
        if (bits == 0) return;
        uint64_t carry = 0;
        for (uint64_t& l : limb) {
            uint64_t shifted = (l << bits) | carry;
            l = shifted & 0xFFFFFFFF;
            carry = shifted >> 32;
        }
        if (carry) limb.push_back(carry);
    }
    Big times(const Big& other) const {
        Big product;
        product.limb.assign(limb.size() + other.limb.size() + 1, 0);
        for (size_t i = 0; i < limb.size(); ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; j < other.limb.size(); ++j) {
                // Even with every operand at 2^32 - 1 the sum is exactly 2^64 - 1, so it still
                // fits.
                uint64_t t = product.limb[i + j] + limb[i] * other.limb[j] + carry;
                product.limb[i + j] = t & 0xFFFFFFFF;
                carry = t >> 32;
            }
            for (size_t k = i + other.limb.size(); carry; ++k) {
                uint64_t t = product.limb[k] + carry;
                product.limb[k] = t & 0xFFFFFFFF;
                carry = t >> 32;
            }
        }
        product.trim();
        return product;
    }
    friend int compare(const Big& a, const Big& b) {
        // More limbs means a larger number only while both sides are trimmed.
        if (a.limb.size() != b.limb.size()) return a.limb.size() < b.limb.size() ? -1 : 1;
        for (size_t i = a.limb.size(); i-- > 0;)
            if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
        return 0;
    }
    // |a - b|
    friend Big distance(const Big& a, const Big& b) {
        // Taking the smaller from the larger leaves no borrow after the top limb.
        const Big& high = compare(a, b) >= 0 ? a : b;
        const Big& low = compare(a, b) >= 0 ? b : a;
        Big d = high;
        int64_t borrow = 0;
        for (size_t i = 0; i < d.limb.size(); ++i) {
            // Signed, so that a negative result shows the borrow. For 2^32 less 1 the low limb
            // gives -1, which becomes FFFFFFFFh with a borrow; the top limb falls to 0 and is
            // trimmed.
            int64_t t = static_cast<int64_t>(d.limb[i]) - borrow - (i < low.limb.size() ? static_cast<int64_t>(low.limb[i]) : 0);
            borrow = t < 0;
            d.limb[i] = static_cast<uint64_t>(t + (borrow ? (int64_t{1} << 32) : 0));
        }
        d.trim();
        return d;
    }
};


}  // namespace test_exact
