// Copies of a few bytes without a call: the batch moves a field or a line
// of a few dozen bytes per row, where a call to memcpy costs more than the
// move itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The longest copy copy_short takes.
constexpr size_t short_copy_most = 64;

// `count` (at most short_copy_most) bytes of `from` to `to`, in pieces of
// fixed size that overlap instead of a loop over the bytes: 16 bytes at a
// time and the last 16 again, or two of 8, two of 4, or the first, middle
// and last byte. No byte outside the `count` is read or written.
inline void copy_short(uint8_t* to, const uint8_t* from, size_t count) {
    if (count >= 16) {
        for (size_t at = 0; at + 16 < count; at += 16) std::memcpy(to + at, from + at, 16);
        std::memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else if (count > 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}
