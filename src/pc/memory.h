// The 1 MiB real-mode address space of the stand-in PC.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include <sys/mman.h>

#include "pc/machine.h"

class PcMemory {
public:
    static constexpr uint32_t size_bytes = 0x100000;

    // Zero pages, touched only where used: the program's one machine takes a
    // block mapped at its first start and kept for the process (in the
    // program's own zero-filled data it would page-align all of that data,
    // and the small variables around it would each touch a page of their
    // own); further machines at the same time (tests, tools) get theirs from
    // calloc. The block is given back zero-filled for the next machine by
    // dropping its pages (a private anonymous mapping reads as zeros again),
    // so no write has to note where it went.
    PcMemory() {
        if (!shared_taken_.exchange(true)) {
            bytes_ = shared_block();
            return;
        }
        bytes_ = static_cast<uint8_t*>(std::calloc(size_bytes, 1));
        if (!bytes_) throw std::bad_alloc();
    }
    ~PcMemory() {
        if (bytes_ == shared_block()) {
            if (madvise(bytes_, size_bytes, MADV_DONTNEED) != 0) std::memset(bytes_, 0, size_bytes);
            shared_taken_.store(false);
        } else {
            std::free(bytes_);
        }
    }
    PcMemory(const PcMemory&) = delete;
    PcMemory& operator=(const PcMemory&) = delete;

    // Addresses wrap at 1 MiB, as on a PC with the A20 line off.
    uint8_t byte(uint32_t linear) const { return bytes_[linear & (size_bytes - 1)]; }
    void set_byte(uint32_t linear, uint8_t value) {
        linear &= size_bytes - 1;
        bytes_[linear] = value;
    }
    uint16_t word(uint32_t linear) const {
        return static_cast<uint16_t>(byte(linear) | (byte(linear + 1) << 8));
    }
    void set_word(uint32_t linear, uint16_t value) {
        set_byte(linear, static_cast<uint8_t>(value));
        set_byte(linear + 1, static_cast<uint8_t>(value >> 8));
    }
    uint8_t byte(FarPtr at) const { return byte(at.linear()); }
    void set_byte(FarPtr at, uint8_t value) { set_byte(at.linear(), value); }
    uint16_t word(FarPtr at) const { return word(at.linear()); }
    void set_word(FarPtr at, uint16_t value) { set_word(at.linear(), value); }

    // The vector table lies at the start of memory, away from the wrap.
    FarPtr vector(uint8_t n) const {
        const uint8_t* at = bytes_ + n * 4u;
        return {static_cast<uint16_t>(at[2] | (at[3] << 8)), static_cast<uint16_t>(at[0] | (at[1] << 8))};
    }
    void set_vector(uint8_t n, FarPtr to) {
        uint8_t* at = bytes_ + n * 4u;
        at[0] = static_cast<uint8_t>(to.offset);
        at[1] = static_cast<uint8_t>(to.offset >> 8);
        at[2] = static_cast<uint8_t>(to.segment);
        at[3] = static_cast<uint8_t>(to.segment >> 8);
    }

    // Blocks: straight copies, byte by byte only across the 1 MiB wrap.
    void write(uint32_t linear, const uint8_t* from, size_t count) {
        linear &= size_bytes - 1;
        if (linear + count <= size_bytes) {
            std::memcpy(bytes_ + linear, from, count);
            return;
        }
        for (size_t i = 0; i < count; ++i) set_byte(linear + static_cast<uint32_t>(i), from[i]);
    }
    void read(uint32_t linear, uint8_t* to, size_t count) const {
        linear &= size_bytes - 1;
        if (linear + count <= size_bytes) {
            if (count > 0) std::memcpy(to, bytes_ + linear, count);
            return;
        }
        for (size_t i = 0; i < count; ++i) to[i] = byte(linear + static_cast<uint32_t>(i));
    }
    // `count` bytes from `from` to `to`; the two may overlap.
    void move(uint32_t to, uint32_t from, size_t count) {
        to &= size_bytes - 1;
        from &= size_bytes - 1;
        if (to + count <= size_bytes && from + count <= size_bytes) {
            std::memmove(bytes_ + to, bytes_ + from, count);
            return;
        }
        if (to <= from) {
            for (size_t i = 0; i < count; ++i)
                set_byte(to + static_cast<uint32_t>(i), byte(from + static_cast<uint32_t>(i)));
        } else {
            for (size_t i = count; i-- > 0;)
                set_byte(to + static_cast<uint32_t>(i), byte(from + static_cast<uint32_t>(i)));
        }
    }
    // `count` words of `value` from `linear` on.
    void fill_words(uint32_t linear, size_t count, uint16_t value) {
        linear &= size_bytes - 1;
        if (linear + count * 2 <= size_bytes) {
            uint8_t* at = bytes_ + linear;
            const auto low = static_cast<uint8_t>(value), high = static_cast<uint8_t>(value >> 8);
            // Pairs of words as 4-byte wide characters, which wmemset fills
            // with the widest stores the processor has; a word before them
            // to reach a 4-byte boundary, and one after.
            if ((reinterpret_cast<uintptr_t>(at) & 3) == 2 && count > 0) {
                at[0] = low;
                at[1] = high;
                at += 2;
                --count;
            }
            if ((reinterpret_cast<uintptr_t>(at) & 3) == 0) {
                static_assert(sizeof(wchar_t) == 4);
                const uint8_t pair[4] = {low, high, low, high};
                wchar_t pattern;
                std::memcpy(&pattern, pair, sizeof pattern);
                std::wmemset(reinterpret_cast<wchar_t*>(at), pattern, count / 2);
                at += count / 2 * 4;
                count %= 2;
            }
            for (; count > 0; --count, at += 2) {
                at[0] = low;
                at[1] = high;
            }
            return;
        }
        for (size_t i = 0; i < count; ++i) set_word(linear + static_cast<uint32_t>(i * 2), value);
    }

    const uint8_t* data() const { return bytes_; }

private:
    uint8_t* bytes_;
    [[gnu::noinline]] static uint8_t* shared_block() {
        static uint8_t* const block = [] {
            // No room for the mapping is no memory, met as operator new
            // meets it: the new-handler, if the program has one, then
            // std::bad_alloc.
            void* mapped;
            while ((mapped = mmap(nullptr, size_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) ==
                   MAP_FAILED) {
                std::new_handler handler = std::get_new_handler();
                if (handler == nullptr) throw std::bad_alloc();
                handler();
            }
            return static_cast<uint8_t*>(mapped);
        }();
        return block;
    }
    static inline std::atomic<bool> shared_taken_{false};
};

// BIOS data area (segment 0040h): the bytes that the display and keyboard
// code read and write.
namespace bda {
constexpr uint16_t segment = 0x0040;
constexpr uint16_t equipment = 0x10;         // word: equipment list
constexpr uint16_t keyboard_head = 0x1A;     // word: next key to read
constexpr uint16_t keyboard_tail = 0x1C;     // word: next free slot
constexpr uint16_t keyboard_buffer = 0x1E;   // 16 words of key codes
constexpr uint16_t keyboard_buffer_end = 0x3E;
constexpr uint16_t video_mode = 0x49;        // byte
constexpr uint16_t video_columns = 0x4A;     // word
constexpr uint16_t video_page_size = 0x4C;   // word, bytes
constexpr uint16_t video_page_start = 0x4E;  // word, byte offset of the shown page
constexpr uint16_t cursor_positions = 0x50;  // 8 words: column, row per page
constexpr uint16_t cursor_shape = 0x60;      // word: end line, start line
constexpr uint16_t active_page = 0x62;       // byte
constexpr uint16_t crtc_port = 0x63;         // word: 3D4h or 3B4h
constexpr uint16_t mode_control = 0x65;      // byte
constexpr uint16_t palette_register = 0x66;  // byte
constexpr uint16_t video_rows = 0x84;        // byte: rows - 1 (EGA and later)
constexpr uint16_t char_height = 0x85;       // word: scan lines per character
constexpr uint16_t ega_misc = 0x87;          // byte
constexpr uint16_t ega_switches = 0x88;      // byte: feature bits and switches
constexpr uint16_t vga_flags = 0x89;         // byte: bit 0 VGA active
constexpr uint16_t keyboard_flags3 = 0x96;   // byte: bit 4 enhanced keyboard
// The far address of one of the fields above.
constexpr FarPtr at(uint16_t offset) { return {segment, offset}; }
}  // namespace bda
