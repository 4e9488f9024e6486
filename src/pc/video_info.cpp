// The stand-in's video BIOS: what each card answers to the questions that
// tell display cards apart (AH=12h BL=10h, AH=1Bh, AH=EFh, AX=1130h), the
// EGA/VGA data bytes of the BIOS data area, the palette registers and the
// character generator.
#include <algorithm>

#include "pc/video_bios.h"
#include "pc/video_modes.h"

namespace {

using bda::at;

// 0040:0087 (EGA/VGA miscellaneous):
//   bit 7    the last mode set kept the memory
//   bits 5-6 memory: 00b 64 KB ... 11b 256 KB
//   bit 3    0: this adapter is the active one
//   bit 1    a monochrome monitor is attached
constexpr uint8_t misc_monochrome = 0x02;

// 0040:0088 (EGA/VGA switches): feature bits in the high nibble, the card's
// configuration switches in the low one. The VGA BIOS keeps the switch
// setting of its monitor type: 9 (1001b) for a colour monitor, Bh (1011b)
// for a monochrome one. Bit 1 of this byte, taken with bit 3 and the
// equipment list, tells a colour VGA from a monochrome one.
constexpr uint8_t vga_switches_colour = 0x09;
constexpr uint8_t vga_switches_monochrome = 0x0B;

// 0040:0089 (VGA flags):
//   bit 7, bit 4  scan lines of the text modes: 00b 350, 01b 400, 10b 200
//   bit 0         the display reports itself as "MCGA/VGA"
constexpr uint8_t vga_flags_mcga_vga = 0x01;
constexpr uint8_t vga_flags_400_lines = 0x10;
constexpr uint8_t vga_flags_200_lines = 0x80;

// The static functionality table of AH=1Bh (16 bytes):
//   0-2  modes supported: byte 0 bit n mode n, byte 1 modes 8-0Fh, byte 2 10h-13h
//   7    scan lines of the text modes: bit 0 200, bit 1 350, bit 2 400
//   8    character blocks in text modes; 9 blocks active at once
//   10   misc: bit 0 all modes on all displays, bit 1 grey summing,
//        bit 2 character loading, bit 3 default palette loading,
//        bit 4 cursor emulation, bit 5 palette (EGA) registers,
//        bit 6 colour registers (DAC), bit 7 colour paging
// clang-format off
constexpr uint8_t vga_functionality[16] = {0xFF, 0xE0, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x07,
                                           0x02, 0x08, 0xFF, 0x0E, 0x00, 0x00, 0x3F, 0x00};
constexpr uint8_t mcga_functionality[16] = {0x7F, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x05,
                                            0x01, 0x01, 0xCE, 0x00, 0x00, 0x00, 0x00, 0x00};
// clang-format on

uint8_t memory_code(unsigned kb) { return static_cast<uint8_t>(std::clamp(kb / 64, 1u, 4u) - 1); }

}  // namespace

void VideoBios::write_bda_card_bytes() {
    uint8_t misc = 0, switches = 0, flags = 0;
    switch (settings_.card) {
    case VideoCard::Ega:
        misc = static_cast<uint8_t>(memory_code(settings_.ega_memory_kb) << 5);
        if (settings_.ega_monochrome) misc |= misc_monochrome;
        switches = settings_.ega_switches & 0x0F;
        break;
    case VideoCard::Vga:
        misc = static_cast<uint8_t>(memory_code(settings_.vga_memory_kb) << 5);
        if (mono_display()) misc |= misc_monochrome;
        switches = mono_display() ? vga_switches_monochrome : vga_switches_colour;
        if (settings_.vga_monitor == VgaMonitor::McgaVga) flags |= vga_flags_mcga_vga;
        if (card_.vga_scan_lines == 400) flags |= vga_flags_400_lines;
        if (card_.vga_scan_lines == 200) flags |= vga_flags_200_lines;
        break;
    case VideoCard::Mda:
    case VideoCard::Cga:
    case VideoCard::Mcga:
    case VideoCard::Hercules:
        break;
    }
    memory_.set_byte(at(bda::ega_misc), misc);
    memory_.set_byte(at(bda::ega_switches), switches);
    memory_.set_byte(at(bda::vga_flags), flags);
}

void VideoBios::install_functionality_table() {
    const uint8_t* table = nullptr;
    if (settings_.card == VideoCard::Vga) table = vga_functionality;
    if (settings_.card == VideoCard::Mcga) table = mcga_functionality;
    if (table == nullptr) return;
    for (uint16_t i = 0; i < 16; ++i)
        memory_.set_byte(FarPtr{functionality_table_at.segment, static_cast<uint16_t>(functionality_table_at.offset + i)},
                         table[i]);
}

// AH=10h: palette registers (EGA and VGA).
void VideoBios::palette_service(Registers& regs) {
    if (!has_palette_registers(settings_.card)) return;
    switch (regs.al()) {
    case 0x00:  // one register: BL index, BH value
        if (regs.bl() < 16) card_.palette[regs.bl()] = regs.bh();
        break;
    case 0x01:  // border
        card_.palette[16] = regs.bh();
        break;
    case 0x02:  // all 16 and the border from ES:DX
        for (uint16_t i = 0; i < 17; ++i)
            card_.palette[i] = memory_.byte(FarPtr{regs.es, static_cast<uint16_t>(regs.dx + i)});
        break;
    case 0x03:  // BL 0: background intensity, 1: blink
        card_.blink_enabled = regs.bl() != 0;
        break;
    default:
        break;
    }
}

// AH=11h: the character generator (EGA, MCGA, VGA).
void VideoBios::character_generator(Registers& regs) {
    if (!ega_class(settings_.card)) return;
    switch (regs.al()) {
    case 0x01:
    case 0x11:  // 8 x 14
        load_font(14);
        break;
    case 0x02:
    case 0x12:  // 8 x 8: 43 rows at 350 lines, 50 at 400
        load_font(8);
        break;
    case 0x04:
    case 0x14:  // 8 x 16
        if (settings_.card != VideoCard::Ega) load_font(16);
        break;
    case 0x30: {  // information: CX character height, DL rows - 1, ES:BP a font
        regs.cx = memory_.word(at(bda::char_height));
        regs.set_dl(memory_.byte(at(bda::video_rows)));
        FarPtr font = regs.bh() == 0 ? memory_.vector(0x1F) : regs.bh() == 1 ? memory_.vector(0x43) : FarPtr{0xC000, 0};
        regs.es = font.segment;
        regs.bp = font.offset;
        break;
    }
    default:
        break;
    }
}

// AH=12h: alternate select.
void VideoBios::alternate_select(Registers& regs) {
    switch (regs.bl()) {
    case 0x10:  // EGA information (EGA and VGA)
        if (settings_.card != VideoCard::Ega && settings_.card != VideoCard::Vga) return;
        regs.set_bh(mono_display() ? 1 : 0);
        regs.set_bl(memory_code(settings_.card == VideoCard::Ega ? settings_.ega_memory_kb : settings_.vga_memory_kb));
        regs.set_ch(static_cast<uint8_t>(memory_.byte(at(bda::ega_switches)) >> 4));
        regs.set_cl(memory_.byte(at(bda::ega_switches)) & 0x0F);
        break;
    case 0x30:  // scan lines of the next text mode set (MCGA and VGA): AL 0 200, 1 350, 2 400
        if (settings_.card != VideoCard::Mcga && settings_.card != VideoCard::Vga) return;
        if (regs.al() > 2) return;
        if (settings_.card == VideoCard::Vga) {
            constexpr uint16_t lines[3] = {200, 350, 400};
            card_.vga_scan_lines = lines[regs.al()];
            write_bda_card_bytes();
        }
        regs.set_al(0x12);
        break;
    default:
        break;
    }
}

// AH=1Bh BX=0: functionality and state information into 64 bytes at ES:DI
// (MCGA and VGA).
//   00h  far pointer to the static functionality table
//   04h  mode, 05h columns (word), 07h page size, 09h page start
//   0Bh  cursor positions of 8 pages, 1Bh cursor end and start line
//   1Dh  displayed page, 1Eh CRT controller port, 22h rows
//   23h  character height (word), 25h display combination code
//   27h  colours (word), 29h pages, 2Ah scan lines (0 200, 1 350, 2 400)
//   31h  video memory: 0 64 KB, 1 128 KB, 2 192 KB, 3 256 KB
void VideoBios::functionality_state(Registers& regs) {
    if (settings_.card != VideoCard::Mcga && settings_.card != VideoCard::Vga) return;
    if (regs.bx != 0) return;
    uint8_t buffer[64] = {};
    auto put_word = [&](size_t offset, uint16_t value) {
        buffer[offset] = static_cast<uint8_t>(value);
        buffer[offset + 1] = static_cast<uint8_t>(value >> 8);
    };
    put_word(0x00, functionality_table_at.offset);
    put_word(0x02, functionality_table_at.segment);
    buffer[0x04] = memory_.byte(at(bda::video_mode));
    put_word(0x05, memory_.word(at(bda::video_columns)));
    put_word(0x07, memory_.word(at(bda::video_page_size)));
    put_word(0x09, memory_.word(at(bda::video_page_start)));
    for (uint16_t i = 0; i < 16; ++i) buffer[0x0B + i] = memory_.byte(at(static_cast<uint16_t>(bda::cursor_positions + i)));
    put_word(0x1B, memory_.word(at(bda::cursor_shape)));
    buffer[0x1D] = memory_.byte(at(bda::active_page));
    put_word(0x1E, memory_.word(at(bda::crtc_port)));
    buffer[0x22] = rows();
    put_word(0x23, memory_.word(at(bda::char_height)));
    bool vga = settings_.card == VideoCard::Vga;
    buffer[0x25] = vga ? (mono_display() ? 0x07 : 0x08) : 0x0C;
    put_word(0x27, card_.text ? 16 : 2);
    buffer[0x29] = static_cast<uint8_t>(highest_page() + 1);
    buffer[0x2A] = card_.scan_lines == 200 ? 0 : card_.scan_lines == 350 ? 1 : 2;
    buffer[0x31] = memory_code(vga ? settings_.vga_memory_kb : 64);
    FarPtr to{regs.es, regs.di};
    if (uint32_t{to.offset} + sizeof buffer <= 0x10000) {
        memory_.write(to.linear(), buffer, sizeof buffer);
    } else {  // across the end of the segment: offsets wrap within it
        for (uint16_t i = 0; i < 64; ++i) memory_.set_byte(FarPtr{to.segment, static_cast<uint16_t>(to.offset + i)}, buffer[i]);
    }
    regs.set_al(0x1B);
}

// AH=EFh: the Hercules display driver's query. DL 0 names the card, DH is
// the driver's flag byte (0 on a 32 KB card).
void VideoBios::hercules_query(Registers& regs) {
    if (settings_.card != VideoCard::Hercules) return;
    regs.set_dl(0x00);
    regs.set_dh(settings_.hercules_dh);
}
