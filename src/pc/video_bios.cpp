// A first video BIOS: the colour 80 x 25 text mode only.
#include "pc/video_bios.h"

namespace {
constexpr FarPtr at(uint16_t offset) { return {bda::segment, offset}; }
constexpr uint32_t colour_memory = 0xB8000;
}  // namespace

VideoBios::VideoBios(PcMemory& memory, Host& host, const VideoSettings& settings)
    : memory_(memory), host_(host), settings_(settings) {}

void VideoBios::power_on() {
    uint16_t equipment = memory_.word(at(bda::equipment));
    memory_.set_word(at(bda::equipment), static_cast<uint16_t>((equipment & ~0x30) | 0x20));
    memory_.set_byte(at(bda::video_mode), 3);
    memory_.set_word(at(bda::video_columns), 80);
    memory_.set_word(at(bda::video_page_size), 4096);
    memory_.set_word(at(bda::video_page_start), 0);
    memory_.set_byte(at(bda::active_page), 0);
    memory_.set_byte(at(bda::video_rows), 24);
    memory_.set_word(at(bda::cursor_shape), settings_.start_cursor_shape);
    memory_.set_byte(at(bda::cursor_positions), settings_.start_cursor_column);
    memory_.set_byte(at(bda::cursor_positions + 1), settings_.start_cursor_row);
    for (uint32_t i = 0; i < 80 * 25; ++i) memory_.set_word(colour_memory + i * 2, 0x0720);
}

VideoBios::View VideoBios::view() const {
    View v;
    v.page_linear = colour_memory + memory_.word(at(bda::video_page_start));
    v.columns = 80;
    v.rows = 25;
    v.cursor_column = memory_.byte(at(bda::cursor_positions));
    v.cursor_row = memory_.byte(at(bda::cursor_positions + 1));
    v.cursor_shape = memory_.word(at(bda::cursor_shape));
    return v;
}

void VideoBios::teletype(uint8_t ch) {
    uint8_t column = memory_.byte(at(bda::cursor_positions));
    uint8_t row = memory_.byte(at(bda::cursor_positions + 1));
    switch (ch) {
    case 0x07:
        host_.bell();
        return;
    case 0x0D:
        column = 0;
        break;
    case 0x0A:
        ++row;
        break;
    case 0x08:
        if (column > 0) --column;
        break;
    default:
        memory_.set_byte(colour_memory + (row * 80u + column) * 2, ch);
        ++column;
        break;
    }
    if (column >= 80) {
        column = 0;
        ++row;
    }
    if (row >= 25) {
        ScrollEvent e;
        e.page_linear = colour_memory;
        e.top = 0;
        e.bottom = 24;
        e.left = 0;
        e.right = 79;
        e.lines = 1;
        e.fill_attribute = memory_.byte(colour_memory + (24 * 80u + 79) * 2 + 1);
        host_.video_scrolled(e);
        for (uint32_t i = 0; i < 80 * 24; ++i) memory_.set_word(colour_memory + i * 2, memory_.word(colour_memory + (i + 80) * 2));
        for (uint32_t i = 80 * 24; i < 80 * 25; ++i) memory_.set_word(colour_memory + i * 2, static_cast<uint16_t>(0x20 | (e.fill_attribute << 8)));
        row = 24;
    }
    memory_.set_byte(at(bda::cursor_positions), column);
    memory_.set_byte(at(bda::cursor_positions + 1), row);
}

void VideoBios::interrupt10(Registers& regs) {
    switch (regs.ah()) {
    case 0x01:
        memory_.set_word(at(bda::cursor_shape), regs.cx);
        break;
    case 0x02:
        memory_.set_byte(at(static_cast<uint16_t>(bda::cursor_positions + regs.bh() * 2)), regs.dl());
        memory_.set_byte(at(static_cast<uint16_t>(bda::cursor_positions + regs.bh() * 2 + 1)), regs.dh());
        break;
    case 0x03:
        regs.set_dl(memory_.byte(at(static_cast<uint16_t>(bda::cursor_positions + regs.bh() * 2))));
        regs.set_dh(memory_.byte(at(static_cast<uint16_t>(bda::cursor_positions + regs.bh() * 2 + 1))));
        regs.cx = memory_.word(at(bda::cursor_shape));
        break;
    case 0x06: {
        uint8_t top = regs.ch(), left = regs.cl(), bottom = regs.dh(), right = regs.dl(), lines = regs.al();
        ScrollEvent e{colour_memory, 80, top, bottom, left, right, lines, regs.bh()};
        host_.video_scrolled(e);
        for (int r = top; r <= bottom; ++r) {
            for (int c = left; c <= right; ++c) {
                int from = r + lines;
                uint16_t cell = (lines == 0 || from > bottom) ? static_cast<uint16_t>(0x20 | (regs.bh() << 8))
                                                              : memory_.word(colour_memory + (from * 80u + c) * 2);
                memory_.set_word(colour_memory + (r * 80u + c) * 2, cell);
            }
        }
        break;
    }
    case 0x09: {
        uint8_t column = memory_.byte(at(bda::cursor_positions));
        uint8_t row = memory_.byte(at(bda::cursor_positions + 1));
        for (uint16_t i = 0; i < regs.cx && column + i < 80; ++i)
            memory_.set_word(colour_memory + (row * 80u + column + i) * 2,
                             static_cast<uint16_t>(regs.al() | (regs.bl() << 8)));
        break;
    }
    case 0x0E:
        teletype(regs.al());
        break;
    case 0x0F:
        regs.set_al(3);
        regs.set_ah(80);
        regs.set_bh(0);
        break;
    default:
        break;
    }
}

bool VideoBios::port_in(uint16_t, uint8_t&) { return false; }
bool VideoBios::port_out(uint16_t, uint8_t) { return false; }
