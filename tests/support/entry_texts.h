// Entry texts that the differential tools generate alike.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

// About the midpoint between two Singles (exact in a double) or two doubles
// (exact in the 80-bit format), or about a Single itself: 7 to 24
// significant digits, the last one moved now and then, negative now and then.
inline std::string midpoint_text(std::mt19937_64& random) {
    auto pick = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    char text[64];
    int digits = 6 + static_cast<int>(pick(18));
    uint32_t single_bits = static_cast<uint32_t>(random() % 0x7F800000);
    double low = static_cast<double>(std::bit_cast<float>(single_bits));
    double high = static_cast<double>(std::bit_cast<float>(single_bits + 1));
    switch (pick(3)) {
    case 0: std::snprintf(text, sizeof text, "%.*e", digits, low + (high - low) / 2); break;
    case 1: std::snprintf(text, sizeof text, "%.*e", digits, low); break;
    default: {
        uint64_t double_bits = random() % 0x7FF0000000000000;
        long double a = std::bit_cast<double>(double_bits), b = std::bit_cast<double>(double_bits + 1);
        std::snprintf(text, sizeof text, "%.*Le", digits, a + (b - a) / 2);
        break;
    }
    }
    std::string t = text;
    size_t e = t.find('e');
    if (pick(3) == 0 && e != std::string::npos && e > 0 && t[e - 1] >= '1' && t[e - 1] <= '8')
        t[e - 1] = static_cast<char>(t[e - 1] + (pick(2) ? 1 : -1));
    if (pick(8) == 0) t.insert(0, "-");
    return t;
}

// A radix constant: "&", then "H", "h", "O", "o" or nothing (octal), now
// and then a sign, and up to 13 digits of its radix, sometimes none.
inline std::string radix_text(std::mt19937_64& random) {
    auto pick = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    auto one_of = [&pick](const char* set) { return set[pick(static_cast<unsigned>(std::strlen(set)))]; };
    std::string t = "&";
    unsigned kind = pick(4);
    if (kind == 0) t.push_back(one_of("Hh"));
    if (kind == 1) t.push_back(one_of("Oo"));
    if (pick(4) == 0) t.push_back(one_of("+-"));
    const char* set = kind == 0 ? "0123456789ABCDEFabcdef" : "01234567";
    unsigned n = pick(pick(6) == 0 ? 14 : 9);
    for (unsigned i = 0; i < n; ++i) t.push_back(one_of(set));
    return t;
}
