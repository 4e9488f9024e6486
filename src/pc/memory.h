// The 1 MiB real-mode address space of the stand-in PC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

#include <new>

#include "pc/machine.h"

class PcMemory {
public:
    static constexpr uint32_t size_bytes = 0x100000;

    // Fresh zero pages from the system, touched only where used. Mapped
    // directly rather than from the heap: tests and the fuzzer make
    // thousands of PCs, and a heap block this large costs the sanitizers
    // a full clearing of its shadow each time.
    PcMemory() {
        void* block = mmap(nullptr, size_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        bytes_ = static_cast<uint8_t*>(block);
    }
    ~PcMemory() { munmap(bytes_, size_bytes); }
    PcMemory(const PcMemory&) = delete;
    PcMemory& operator=(const PcMemory&) = delete;

    // Addresses wrap at 1 MiB, as on a PC with the A20 line off.
    uint8_t byte(uint32_t linear) const { return bytes_[linear & (size_bytes - 1)]; }
    void set_byte(uint32_t linear, uint8_t value) { bytes_[linear & (size_bytes - 1)] = value; }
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

    FarPtr vector(uint8_t n) const { return {word(n * 4u + 2), word(n * 4u)}; }
    void set_vector(uint8_t n, FarPtr to) {
        set_word(n * 4u, to.offset);
        set_word(n * 4u + 2, to.segment);
    }

    const uint8_t* data() const { return bytes_; }

private:
    uint8_t* bytes_;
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
}  // namespace bda
