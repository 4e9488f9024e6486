// The display card's I/O ports.
//
//   3B4h/3D4h  CRT controller index (write; reads give the index back)
//   3B5h/3D5h  CRT controller data of the register indexed
//   3BAh/3DAh  status (read):  bit 0  display disabled (horizontal or vertical retrace)
//                              bit 3  vertical retrace
//                              bit 7  Hercules only: vertical sync, 0 while it lasts
//   3BFh       Hercules configuration (write): bit 0 allow graphics, bit 1 page 1
//
// A monochrome card (MDA, Hercules) decodes the 3Bxh ports, a colour card
// (CGA, MCGA) the 3Dxh ones; EGA and VGA answer at the pair of the mode in
// use, as 0040:0063 names it.
//
// The status cycles with every read, so that a program waiting for either
// retrace sees it after a few reads: of every 16 reads the last 4 fall in the
// vertical retrace, and the others alternate two reads of display time and
// two of horizontal retrace.
#include "pc/video_bios.h"

namespace {

constexpr uint8_t status_display_disabled = 0x01;
constexpr uint8_t status_vertical_retrace = 0x08;
constexpr uint8_t status_hercules_no_vsync = 0x80;

constexpr uint64_t frame_reads = 16;
constexpr uint64_t vertical_retrace_reads = 4;
constexpr uint64_t line_reads = 4;

}  // namespace

bool VideoBios::mono_ports() const {
    switch (settings_.card) {
    case VideoCard::Mda:
    case VideoCard::Hercules:
        return true;
    case VideoCard::Cga:
    case VideoCard::Mcga:
        return false;
    case VideoCard::Ega:
    case VideoCard::Vga:
        break;
    }
    return memory_.word(bda::at(bda::crtc_port)) == 0x3B4;
}

uint8_t VideoBios::status_value() {
    uint64_t n = card_.status_reads++;
    uint8_t value = 0;
    if (n % frame_reads >= frame_reads - vertical_retrace_reads) {
        value = status_display_disabled | status_vertical_retrace;
    } else if (n % line_reads >= line_reads / 2) {
        value = status_display_disabled;
    }
    if (settings_.card == VideoCard::Hercules && !(value & status_vertical_retrace)) value |= status_hercules_no_vsync;
    return value;
}

bool VideoBios::port_in(uint16_t port, uint8_t& value) {
    uint16_t base = mono_ports() ? 0x3B0 : 0x3D0;
    if (port == base + 0x4) {
        value = card_.crtc_index;
        return true;
    }
    if (port == base + 0x5) {
        value = card_.crtc[card_.crtc_index];
        return true;
    }
    if (port == base + 0xA) {
        value = status_value();
        return true;
    }
    return false;
}

bool VideoBios::port_out(uint16_t port, uint8_t value) {
    if (port == 0x3BF && settings_.card == VideoCard::Hercules) {
        card_.hercules_config = value;
        return true;
    }
    uint16_t base = mono_ports() ? 0x3B0 : 0x3D0;
    if (port == base + 0x4) {
        card_.crtc_index = value & 0x1F;
        return true;
    }
    if (port == base + 0x5) {
        card_.crtc[card_.crtc_index] = value;
        ++card_.crtc_data_writes;
        return true;
    }
    return false;
}
