// The bytes of the BIOS data area (segment 0040h) that the console reads and
// writes itself, as the program finds them behind the machine.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace bios_data {
constexpr uint16_t equipment = 0x10;      // bits 4-5: 11b monochrome display
constexpr uint16_t page_start = 0x4E;     // byte offset of the displayed page
constexpr uint16_t cursor_words = 0x50;   // 8 words: column byte, row byte
constexpr uint16_t shown_page = 0x62;
constexpr uint16_t ega_switches = 0x88;   // bit 1, bit 3: colour/monochrome check
constexpr uint16_t vga_flags = 0x89;      // bit 0: the display reports MCGA/VGA
constexpr uint16_t keyboard_flags = 0x96; // bit 4: an enhanced keyboard
constexpr uint8_t enhanced_keyboard = 0x10;

constexpr FarPtr at(uint16_t offset) { return {0x0040, offset}; }
}  // namespace bios_data
