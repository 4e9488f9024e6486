// A first display binding: the colour 80 x 25 text mode as found.
#include "console/display_adapter.h"

#include "console/text_screen.h"
#include "lifecycle/process.h"

namespace {

struct DisplayState {
    bool prepared = false;
    uint16_t shape_cache = 0xFFFF;
    uint16_t start_shape = 0x0707;
};
DisplayState display = {};

void int10(Registers& regs) { machine().interrupt(0x10, regs); }

}  // namespace

void reset_display_adapter() { display = {}; }

void start_screen() {
    Registers regs;
    regs.set_ah(0x03);
    int10(regs);
    display.start_shape = regs.cx;
    set_screen_mode(80, 25);
    place_cursor({static_cast<uint8_t>(regs.dh() + 1), static_cast<uint8_t>(regs.dl() + 1)});
}

void prepare_screen() { display.prepared = true; }
bool screen_prepared() { return display.prepared; }

void restore_screen() {
    if (!display.prepared) return;
    Registers regs;
    regs.set_ah(0x01);
    regs.cx = display.start_shape;
    int10(regs);
}

void display_write_cells(uint8_t row, uint8_t column, const uint8_t* bytes, uint8_t count, uint8_t attribute) {
    uint16_t offset = static_cast<uint16_t>(((row - 1) * 80 + (column - 1)) * 2);
    for (uint8_t i = 0; i < count; ++i) {
        machine().write_byte(FarPtr{0xB800, static_cast<uint16_t>(offset + i * 2)}, bytes[i]);
        machine().write_byte(FarPtr{0xB800, static_cast<uint16_t>(offset + i * 2 + 1)}, attribute);
    }
    machine().write_byte(FarPtr{0x40, 0x50}, static_cast<uint8_t>(column - 1 + count));
    machine().write_byte(FarPtr{0x40, 0x51}, static_cast<uint8_t>(row - 1));
}

void display_scroll_up(uint8_t top, uint8_t bottom, uint8_t left, uint8_t right, uint8_t lines, uint8_t fill) {
    Registers regs;
    regs.set_ah(0x06);
    regs.set_al(lines);
    regs.set_bh(fill);
    regs.set_ch(static_cast<uint8_t>(top - 1));
    regs.set_cl(static_cast<uint8_t>(left - 1));
    regs.set_dh(static_cast<uint8_t>(bottom - 1));
    regs.set_dl(static_cast<uint8_t>(right - 1));
    int10(regs);
}

void display_fill_row(uint8_t row, uint8_t column, uint8_t count, uint8_t attribute) {
    Registers regs;
    regs.set_ah(0x02);
    regs.set_dh(static_cast<uint8_t>(row - 1));
    regs.set_dl(static_cast<uint8_t>(column - 1));
    int10(regs);
    regs = {};
    regs.set_ah(0x09);
    regs.set_al(' ');
    regs.set_bl(attribute);
    regs.cx = count;
    int10(regs);
}

void display_set_cursor(CursorPosition at, CursorShape shape) {
    Registers regs;
    regs.set_ah(0x02);
    regs.set_dh(static_cast<uint8_t>(at.row - 1));
    regs.set_dl(static_cast<uint8_t>(at.column - 1));
    int10(regs);
    if (shape != display.shape_cache) {
        regs = {};
        regs.set_ah(0x01);
        regs.cx = shape;
        int10(regs);
        display.shape_cache = shape;
    }
}

void display_set_border(uint8_t value) {
    Registers regs;
    regs.set_ah(0x0B);
    regs.set_bl(value);
    int10(regs);
}

CursorShape normal_cursor_shape() { return 0x0707; }
CursorShape insert_cursor_shape() { return 0x0407; }
AdapterClass display_adapter_class() { return AdapterClass::Vga; }
DisplayType display_type() { return DisplayType::VgaColour; }
uint8_t display_bios_mode() { return 3; }
bool display_cursor_hidden() { return display.shape_cache == hidden_cursor_shape; }
