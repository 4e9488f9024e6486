/*
 * Carries out INT 10h requests: each function loads a register image, runs the interrupt on the
 * machine and picks its answer out of the same image. Most go through one helper that takes AX to
 * DX; those that need ES:DI, ES:DX or single byte registers fill the image themselves. No state is
 * kept between calls.
 */
#include "console/video_services.h"

#include "runtime/process.h"

namespace {

Registers call10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    machine().interrupt(0x10, regs);
    return regs;
}

}  // namespace

uint8_t video_functionality_state(FarPtr buffer) {
    Registers regs;
    regs.ax = 0x1B00;
    regs.bx = 0;
    regs.es = buffer.segment;
    regs.di = buffer.offset;
    machine().interrupt(0x10, regs);
    return regs.al();
}

EgaInformation video_ega_information() {
    Registers regs = call10(0x1200, 0x0010);
    return {regs.bl(), regs.bh() != 0, regs.cl()};
}

HerculesAnswer video_hercules_query() {
    Registers regs = call10(0xEF00, 0, 0, 0xFFFF);
    return {regs.dl() != 0xFF, regs.dh()};
}

VideoModeFound video_get_mode() {
    Registers regs = call10(0x0F00);
    return {regs.al(), regs.ah(), regs.bh()};
}

// DL goes in as 18h (24), so a BIOS that leaves it alone yields 24 + 1 = 25 rows.
uint8_t video_font_rows() { return static_cast<uint8_t>(call10(0x1130, 0x0000, 0, 0x0018).dl() + 1); }

VideoCursor video_get_cursor(uint8_t page) {
    Registers regs = call10(0x0300, static_cast<uint16_t>(page << 8));
    return {regs.dh(), regs.dl(), regs.cx};
}

// The mode fills AL and leaves AH 0, the set-mode function; bit 7, if set, passes through and
// keeps display memory.
void video_set_mode(uint8_t mode) { call10(mode); }
void video_set_cursor_shape(uint16_t shape) { call10(0x0100, 0, shape); }

void video_set_cursor(uint8_t page, uint8_t row, uint8_t column) {
    // Row in DH, column in DL: row 24, column 79 gives 184Fh.
    call10(0x0200, static_cast<uint16_t>(page << 8), 0, static_cast<uint16_t>((row << 8) | column));
}

void video_select_page(uint8_t page) { call10(static_cast<uint16_t>(0x0500 | page)); }

void video_scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines, uint8_t fill) {
    // A line count of 0 makes the BIOS blank the whole window.
    Registers regs;
    regs.set_ah(0x06);
    regs.set_al(lines);
    regs.set_bh(fill);
    regs.set_ch(top);
    regs.set_cl(left);
    regs.set_dh(bottom);
    regs.set_dl(right);
    machine().interrupt(0x10, regs);
}

void video_write_blanks(uint8_t page, uint8_t attribute, uint16_t count) {
    // The BIOS writes from the page's cursor position and does not move the cursor.
    call10(0x0900 | ' ', static_cast<uint16_t>((page << 8) | attribute), count);
}

void video_set_border(uint8_t value) { call10(0x0B00, value); }

void video_set_palette(FarPtr values) {
    Registers regs;
    regs.ax = 0x1002;
    regs.es = values.segment;
    regs.dx = values.offset;
    machine().interrupt(0x10, regs);
}

void video_load_8x8_font() { call10(0x1112, 0x0000); }
void video_select_scan_lines(uint8_t code) { call10(static_cast<uint16_t>(0x1200 | code), 0x0030); }
