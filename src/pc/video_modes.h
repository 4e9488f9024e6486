// The video modes the stand-in's video BIOS knows, and what each display
// card can do.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/settings.h"

// One card or several, as a bit set (bit n = VideoCard value n).
constexpr uint8_t card_bit(VideoCard card) { return static_cast<uint8_t>(1u << static_cast<unsigned>(card)); }

namespace cards {
constexpr uint8_t mda = card_bit(VideoCard::Mda);
constexpr uint8_t cga = card_bit(VideoCard::Cga);
constexpr uint8_t ega = card_bit(VideoCard::Ega);
constexpr uint8_t mcga = card_bit(VideoCard::Mcga);
constexpr uint8_t vga = card_bit(VideoCard::Vga);
constexpr uint8_t hercules = card_bit(VideoCard::Hercules);
}  // namespace cards

struct VideoMode {
    uint8_t number;
    bool text;
    uint8_t columns;            // text columns (character cells per row)
    uint8_t rows;               // text rows at the mode's own font
    uint16_t segment;           // video memory
    uint16_t page_size_bytes;   // one page, as 0040:004C holds it
    uint8_t cards;              // cards that offer the mode
};

// clang-format off
constexpr VideoMode video_modes[] = {
    // mode  text   cols rows segment page   cards
    {0x00,   true,  40,  25,  0xB800, 0x0800, cards::cga | cards::ega | cards::mcga | cards::vga},
    {0x01,   true,  40,  25,  0xB800, 0x0800, cards::cga | cards::ega | cards::mcga | cards::vga},
    {0x02,   true,  80,  25,  0xB800, 0x1000, cards::cga | cards::ega | cards::mcga | cards::vga},
    {0x03,   true,  80,  25,  0xB800, 0x1000, cards::cga | cards::ega | cards::mcga | cards::vga},
    {0x04,   false, 40,  25,  0xB800, 0x4000, cards::cga | cards::ega | cards::mcga | cards::vga},
    {0x05,   false, 40,  25,  0xB800, 0x4000, cards::cga | cards::ega | cards::mcga | cards::vga},
    {0x06,   false, 80,  25,  0xB800, 0x4000, cards::cga | cards::ega | cards::mcga | cards::vga},
    {0x07,   true,  80,  25,  0xB000, 0x1000, cards::mda | cards::hercules | cards::ega | cards::vga},
    {0x08,   false, 20,  25,  0xB800, 0x4000, cards::vga},
    {0x0D,   false, 40,  25,  0xA000, 0x2000, cards::ega | cards::vga},
    {0x0E,   false, 80,  25,  0xA000, 0x4000, cards::ega | cards::vga},
    {0x0F,   false, 80,  25,  0xA000, 0x8000, cards::ega | cards::vga},
    {0x10,   false, 80,  25,  0xA000, 0x8000, cards::ega | cards::vga},
    {0x11,   false, 80,  30,  0xA000, 0xA000, cards::mcga | cards::vga},
    {0x12,   false, 80,  30,  0xA000, 0xA000, cards::vga},
    {0x13,   false, 40,  25,  0xA000, 0xFA00, cards::mcga | cards::vga},
};
// clang-format on

constexpr std::optional<VideoMode> find_video_mode(uint8_t number) {
    for (const VideoMode& m : video_modes)
        if (m.number == number) return m;
    return std::nullopt;
}

// EGA, MCGA and VGA carry their own video BIOS with the extended services
// (character generator, information, alternate select).
constexpr bool ega_class(VideoCard card) {
    return card == VideoCard::Ega || card == VideoCard::Mcga || card == VideoCard::Vga;
}
constexpr bool has_palette_registers(VideoCard card) { return card == VideoCard::Ega || card == VideoCard::Vga; }

// The 16 palette registers and the border (overscan) register after a mode
// set: the CGA colours on a 200-line display, the rgbRGB colours of the
// enhanced displays, and the monochrome attributes.
// clang-format off
constexpr uint8_t palette_200_line[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                          0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00};
constexpr uint8_t palette_350_line[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                          0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};
constexpr uint8_t palette_monochrome[17] = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                            0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00};
// clang-format on
