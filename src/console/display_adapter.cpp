// The text screen's binding to PC display hardware.
//
// Cells go straight into video memory; the video BIOS (INT 10h) does the
// mode set, scrolling, blanking, the cursor, pages, border and palette. The
// adapter and display are told apart by which BIOS questions get answers:
// AH=1Bh (MCGA, VGA), AH=12h BL=10h (EGA), the equipment list (MDA) and
// AH=EFh (a Hercules driver).
#include "console/display_adapter.h"

#include "console/bios_data.h"
#include "console/display_adapter_internal.h"
#include "console/video_services.h"
#include "runtime/process.h"

namespace {

DisplayState display = {};

// clang-format off
constexpr ModeDescriptor mode_descriptors[] = {
    // mode cols rows segment page_para highest attr  fg bg palette
    {0,     40,  25,  0xB800,  0x080,    7,      0x07, 7, 0, PaletteKind::Line200},     // 40 columns
    {2,     80,  25,  0xB800,  0x100,    3,      0x07, 7, 0, PaletteKind::Line200},     // 80 columns
    {7,     80,  25,  0xB000,  0x100,    0,      0x07, 7, 0, PaletteKind::Monochrome},  // monochrome
};

// The 16 palette registers; the border goes with them as a 17th value.
constexpr uint8_t palette_values[3][16] = {
    // 0     1     2     3     4     5     6     7     8     9     A     B     C     D     E     F
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17},  // 200-line
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F},  // 350-line
    {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18},  // monochrome
};

// Page size in paragraphs and highest page of the taller text modes.
struct TallRows {
    uint8_t rows;
    uint16_t paragraphs_40, paragraphs_80;
};
constexpr TallRows tall_rows[] = {
    // rows 40 cols 80 cols
    {43,    0x0E7,  0x1BE},
    {50,    0x10A,  0x204},
};
// clang-format on

constexpr const ModeDescriptor& forty_columns = mode_descriptors[0];
constexpr const ModeDescriptor& eighty_columns = mode_descriptors[1];
constexpr const ModeDescriptor& monochrome_mode = mode_descriptors[2];

constexpr CursorShape no_shape = 0xFFFF;

// The CGA status port and the CRT controller of the colour adapters.
constexpr uint16_t cga_status_port = 0x3DA;
constexpr uint8_t status_horizontal_retrace = 0x01;
constexpr uint8_t status_vertical_retrace = 0x08;
constexpr uint16_t crtc_index_port = 0x3D4;
constexpr uint16_t crtc_data_port = 0x3D5;
constexpr uint8_t crtc_cursor_start = 0x0A;
constexpr uint16_t hercules_config_port = 0x3BF;

// The static functionality table of AH=1Bh: byte 2 bit 2 is mode 12h.
constexpr unsigned mode_12h_byte = 2;
constexpr uint8_t mode_12h_bit = 0x04;
constexpr uint16_t functionality_memory_code = 0x31;

// INT 10h answers that need a buffer (the 64 bytes of AH=1Bh, the 17
// palette values of AX=1002h) use the program's transfer buffer; no DOS
// call is under way while they are made.
FarPtr scratch_buffer() { return {data_segment(), image::transfer_buffer}; }
FarPtr scratch_at(uint16_t offset) { return {data_segment(), static_cast<uint16_t>(image::transfer_buffer + offset)}; }

bool monochrome_equipment(uint8_t equipment) { return (equipment & 0x30) == 0x30; }

bool monochrome_display(DisplayType type) {
    return type == DisplayType::Monochrome || type == DisplayType::VgaMonochrome;
}

// --- detection ---------------------------------------------------------------

void detect_adapter() {
    // 1. CGA with a plain colour display until something else answers.
    display.adapter = AdapterClass::Cga;
    display.display = DisplayType::PlainColour;
    display.video_kb = 16;
    display.has_palette = false;
    uint8_t equipment = machine().read_byte(bios_data::at(bios_data::equipment));
    bool mono = monochrome_equipment(equipment);

    // 2. Functionality and state information: MCGA or VGA.
    if (video_functionality_state(scratch_buffer()) == 0x1B) {
        display.display = DisplayType::McgaVga;
        display.adapter = AdapterClass::Mcga;
        display.video_kb = static_cast<uint16_t>((machine().read_byte(scratch_at(functionality_memory_code)) + 1) * 64);
        FarPtr table = {machine().read_word(scratch_at(2)), machine().read_word(scratch_at(0))};
        uint8_t modes[3] = {};
        for (uint16_t i = 0; i < 3; ++i)
            modes[i] = machine().read_byte(FarPtr{table.segment, static_cast<uint16_t>(table.offset + i)});
        if (modes[mode_12h_byte] & mode_12h_bit) {
            bool confirmed = true;
            if (!(machine().read_byte(bios_data::at(bios_data::vga_flags)) & 0x01)) {
                uint8_t switches = machine().read_byte(bios_data::at(bios_data::ega_switches));
                unsigned bit = (switches >> 1) & 1;
                if (!(switches & 0x08)) bit ^= 1;
                if (!mono) bit ^= 1;
                confirmed = bit == 1;
                if (confirmed) display.display = mono ? DisplayType::VgaMonochrome : DisplayType::VgaColour;
            }
            if (confirmed) {
                display.adapter = AdapterClass::Vga;
                display.has_palette = true;
            } else {
                // Not a VGA after all: back to CGA, and to step 4.
                display.adapter = AdapterClass::Cga;
                display.display = DisplayType::PlainColour;
            }
        }
    } else {
        // 3. EGA information, believed when its colour/monochrome answer
        // agrees with the equipment list.
        EgaInformation ega = video_ega_information();
        if (ega.memory_code <= 3 && ega.monochrome == mono) {
            display.adapter = AdapterClass::Ega;
            display.has_palette = true;
            display.video_kb = static_cast<uint16_t>((ega.memory_code + 1) * 64);
            uint8_t switches = ega.switches & 0x0F;
            display.display = switches == 9  ? DisplayType::EnhancedColour
                              : switches > 9 ? DisplayType::Monochrome
                                             : DisplayType::PlainColour;
        }
    }

    // 4. Nothing answered and the equipment list says monochrome: MDA.
    if (display.adapter == AdapterClass::Cga && mono) {
        display.adapter = AdapterClass::Mda;
        display.display = DisplayType::Monochrome;
        display.video_kb = 4;
    }

    // 5. A Hercules display driver.
    HerculesAnswer hercules = video_hercules_query();
    if (hercules.driver) {
        if (display.adapter == AdapterClass::Mda) {
            display.adapter = AdapterClass::Hercules;
            display.video_kb = hercules.dh == 0 ? 32 : 64;
        }
        if (!(display.adapter == AdapterClass::Hercules && hercules.dh != 0))
            machine().port_out(hercules_config_port, 0x01);
    }
}

// --- the text mode -----------------------------------------------------------

// Bit 0 of the BIOS mode tells colour from black and white; modes 4, 5 and
// 16h have it the other way round, and the other graphics modes count as
// black and white.
uint8_t colour_flag(uint8_t mode) {
    if (mode == 0x06 || mode == 0x08 || (mode >= 0x0D && mode <= 0x15)) return 0;
    uint8_t flag = mode & 1;
    if (mode == 0x04 || mode == 0x05 || mode == 0x16) flag ^= 1;
    return flag;
}

bool is_text_mode(uint8_t mode) { return mode <= 0x03 || mode == 0x07; }

bool ega_class(AdapterClass a) { return a == AdapterClass::Ega || a == AdapterClass::Mcga || a == AdapterClass::Vga; }

// start_display steps 4 to 7: the descriptor for a mode, columns and rows
// found.
ModeInUse choose_mode(uint8_t mode, uint8_t columns, uint8_t rows) {
    ModeInUse use;
    // 4. The descriptor and the BIOS mode.
    bool mono = monochrome_display(display.display) || (mode & 7) == 7;
    const ModeDescriptor& d = mono ? monochrome_mode : columns == 40 ? forty_columns : eighty_columns;
    use.descriptor = d;
    use.bios_mode = mono ? d.bios_mode : static_cast<uint8_t>(d.bios_mode + colour_flag(mode));

    // 5. Highest page.
    use.highest_page = d.highest_page;
    if (ega_class(display.adapter))
        use.highest_page = display.adapter == AdapterClass::Ega && display.video_kb == 64 && d.columns == 80 ? 3 : 7;

    // 6. Palette.
    use.palette = d.palette;
    if (use.bios_mode != 7 && display.display != DisplayType::Monochrome &&
        display.display != DisplayType::PlainColour)
        use.palette = PaletteKind::Line350;

    // 7. Rows: 43 on EGA and VGA, 50 on VGA, neither on a plain colour
    // display; anything else keeps 25.
    use.rows = 25;
    use.page_paragraphs = d.page_paragraphs;
    bool tall_display = display.display != DisplayType::PlainColour;
    bool accepted = (rows == 43 && tall_display && (display.adapter == AdapterClass::Ega || display.adapter == AdapterClass::Vga)) ||
                    (rows == 50 && tall_display && display.adapter == AdapterClass::Vga);
    if (accepted) {
        for (const TallRows& t : tall_rows) {
            if (t.rows != rows) continue;
            use.rows = rows;
            use.page_paragraphs = d.columns == 40 ? t.paragraphs_40 : t.paragraphs_80;
            use.highest_page = display.video_kb == 64 ? 1 : 3;
        }
    }
    return use;
}

// The mode's page offsets; the text screen takes the size over.
void adopt_mode(const ModeInUse& use) {
    display.mode = use;
    for (unsigned k = 0; k < 8; ++k) display.page_offset[k] = static_cast<uint16_t>(k * use.page_paragraphs * 16u);
}

void set_mode_shapes(CursorShape normal) {
    display.normal_shape = normal;
    display.insert_shape = static_cast<CursorShape>(0x0400 | (normal & 0x00FF));
}


void load_palette(uint8_t border) {
    const uint8_t* values = palette_values[static_cast<unsigned>(display.mode.palette)];
    machine().write_block(scratch_at(0), values, 16);
    machine().write_byte(scratch_at(16), border);
    video_set_palette(scratch_buffer());
}

uint16_t cell_offset(uint8_t row, uint8_t column) {
    return static_cast<uint16_t>(display.page_offset[display.output_page] +
                                 ((row - 1) * display.mode.descriptor.columns + (column - 1)) * 2);
}

// One cell at a time, each in a horizontal retrace (or all the rest at once
// in a vertical one), so the CGA shows no snow.
void write_cells_without_snow(uint16_t offset, const uint8_t* bytes, uint8_t count, uint8_t attribute) {
    uint16_t segment = display.mode.descriptor.segment;
    for (uint8_t i = 0; i < count; ++i) {
        machine().disable_interrupts();
        if (machine().port_in(cga_status_port) & status_vertical_retrace) {
            for (; i < count; ++i)
                machine().write_word(FarPtr{segment, static_cast<uint16_t>(offset + i * 2)},
                                     static_cast<uint16_t>(bytes[i] | (attribute << 8)));
            machine().enable_interrupts();
            return;
        }
        while (machine().port_in(cga_status_port) & status_horizontal_retrace) {
        }
        while (!(machine().port_in(cga_status_port) & status_horizontal_retrace)) {
        }
        machine().write_word(FarPtr{segment, static_cast<uint16_t>(offset + i * 2)},
                             static_cast<uint16_t>(bytes[i] | (attribute << 8)));
        machine().enable_interrupts();
    }
}

}  // namespace

const DisplayState& display_state() { return display; }

void reset_display_adapter() { display = {}; }

DisplayStart start_display() {
    // 1. The equipment byte, and the mode, columns and page found.
    display.start_equipment = machine().read_byte(bios_data::at(bios_data::equipment));
    VideoModeFound found = video_get_mode();
    uint8_t found_mode = found.mode & 0x7F;
    uint8_t found_columns = found.columns;
    uint8_t found_page = found.page;

    // 2. Adapter and display.
    detect_adapter();

    // 3. Rows: only an EGA-class BIOS changes DL.
    uint8_t found_rows = video_font_rows();

    // 4.-7. Descriptor, highest page, palette, rows; the page offsets.
    adopt_mode(choose_mode(found_mode, found_columns, found_rows));

    // 8. The page found, if the mode has it.
    uint8_t page = found_page <= display.mode.highest_page ? found_page : 0;
    display.output_page = page;
    display.shown_page = page;
    video_select_page(page);

    // 9. A mode set at the first access when the mode found cannot be kept.
    display.mode_set_pending = !is_text_mode(found_mode) || found_columns != display.mode.descriptor.columns ||
                               found_rows != display.mode.rows;

    // 10. The state found, for the end; the cursor shapes of the mode.
    display.start_mode = found_mode;
    display.start_colour = colour_flag(found_mode);
    display.start_columns = found_columns;
    display.start_rows = found_rows;
    display.start_pages = found_page;
    set_mode_shapes(display.mode.bios_mode == 7 && display.mode.rows == 25 ? 0x0C0C : 0x0707);

    // 11. The cursor found; a hidden or split shape cannot be given back.
    VideoCursor cursor = video_get_cursor(display.output_page);
    bool split = (cursor.shape >> 8) > (cursor.shape & 0xFF);
    display.start_shape = split ? display.normal_shape : cursor.shape;
    CursorPosition at = {1, 1};
    if (!display.mode_set_pending) at = {static_cast<uint8_t>(cursor.row + 1), static_cast<uint8_t>(cursor.column + 1)};
    if (at.row == display.mode.rows) {
        --at.row;
        display.scroll_pending = true;
    }
    return {display.mode.descriptor.columns, display.mode.rows, at};
}

// The chosen text mode, for the first access and again at the end, with
// the cursor at `cursor`.
void display_set_mode(CursorPosition cursor, bool cursor_visible) {
    bool tall = display.mode.rows == 43 || display.mode.rows == 50;
    if (display.adapter == AdapterClass::Mcga || display.adapter == AdapterClass::Vga)
        video_select_scan_lines(display.mode.rows == 43 ? 0x01 : 0x02);  // 350 or 400 scan lines
    video_set_mode(display.mode.bios_mode);                              // blanks the screen
    if (tall) video_load_8x8_font();                                     // 8 x 8 characters
    set_mode_shapes(display.mode.bios_mode == 7 ? 0x0C0C : 0x0707);
    display.shape_cache = no_shape;
    display_set_cursor(cursor, cursor_visible ? display.normal_shape : hidden_cursor_shape);
}

bool prepare_display(CursorPosition cursor, bool cursor_visible) {
    display.prepared = true;
    if (display.mode_set_pending) {
        display_set_mode(cursor, cursor_visible);
        video_select_page(display.shown_page);
    }
    return display.scroll_pending;
}

bool display_prepared() { return display.prepared; }

void display_load_palette(uint8_t border) {
    if (display.has_palette) load_palette(border);
}

DisplayRestore display_readopt_start_mode() {
    // 1. The equipment byte as found; a change means another adapter.
    bool force = false;
    if (display.adapter != AdapterClass::Vga) {
        uint8_t equipment = machine().read_byte(bios_data::at(bios_data::equipment));
        machine().write_byte(bios_data::at(bios_data::equipment), display.start_equipment);
        if (equipment != display.start_equipment) {
            detect_adapter();
            force = true;
        }
    }

    // 2. The descriptor of the mode found, again; a mode set when it is not
    // the one in use.
    ModeInUse before = display.mode;
    ModeInUse again = choose_mode(display.start_mode, display.start_columns, display.start_rows);
    adopt_mode(again);
    bool mode_set = force || again.bios_mode != before.bios_mode ||
                    again.descriptor.columns != before.descriptor.columns || again.rows != before.rows;
    return {again.descriptor.columns, again.rows, mode_set};
}

CursorPosition display_select_start_page() {
    uint8_t page = display.start_pages <= display.mode.highest_page ? display.start_pages : 0;
    display.output_page = page;
    display.shown_page = page;
    video_select_page(page);
    VideoCursor cursor = video_get_cursor(display.shown_page);
    return {static_cast<uint8_t>(cursor.row + 1), static_cast<uint8_t>(cursor.column + 1)};
}

void display_show_start_cursor(CursorPosition at) { display_set_cursor(at, display.start_shape); }

void display_write_cells(uint8_t row, uint8_t column, const uint8_t* bytes, uint8_t count, uint8_t attribute) {
    uint16_t offset = cell_offset(row, column);
    if (display.adapter == AdapterClass::Cga) {
        write_cells_without_snow(offset, bytes, count, attribute);
    } else {
        uint8_t cells[2 * 255];
        for (unsigned i = 0; i < count; ++i) {
            cells[2 * i] = bytes[i];
            cells[2 * i + 1] = attribute;
        }
        machine().write_block(FarPtr{display.mode.descriptor.segment, offset}, cells, 2u * count);
    }
    // The BIOS cursor of the page: the cell after the last one written.
    machine().write_word(bios_data::at(static_cast<uint16_t>(bios_data::cursor_words + 2 * display.output_page)),
                         static_cast<uint16_t>(((row - 1) << 8) | (column - 1 + count)));
}

void display_scroll_up(uint8_t top, uint8_t bottom, uint8_t left, uint8_t right, uint8_t lines, uint8_t fill) {
    // AH=06h works on the displayed page: make it the output page for the call.
    machine().write_byte(bios_data::at(bios_data::shown_page), display.output_page);
    machine().write_word(bios_data::at(bios_data::page_start), display.page_offset[display.output_page]);
    video_scroll_up(static_cast<uint8_t>(top - 1), static_cast<uint8_t>(left - 1), static_cast<uint8_t>(bottom - 1),
                    static_cast<uint8_t>(right - 1), lines, fill);
    machine().write_byte(bios_data::at(bios_data::shown_page), display.shown_page);
    machine().write_word(bios_data::at(bios_data::page_start), display.page_offset[display.shown_page]);
}

void display_fill_row(uint8_t row, uint8_t column, uint8_t count, uint8_t attribute) {
    video_set_cursor(display.output_page, static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
    video_write_blanks(display.output_page, attribute, count);
}

void display_set_cursor(CursorPosition at, CursorShape shape) {
    video_set_cursor(display.output_page, static_cast<uint8_t>(at.row - 1), static_cast<uint8_t>(at.column - 1));
    if (shape == display.shape_cache) return;
    video_set_cursor_shape(shape);
    // The EGA BIOS maps the start line for a 14-line character; with the
    // 8-line font of 43 rows the start register is written directly.
    bool visible = (shape & 0x2000) == 0;
    if (display.adapter == AdapterClass::Ega && display.mode.rows != 25 && visible) {
        machine().port_out(crtc_index_port, crtc_cursor_start);
        machine().port_out(crtc_data_port, static_cast<uint8_t>(shape >> 8));
    }
    display.shape_cache = shape;
}

void display_set_border(uint8_t value) { video_set_border(value); }

CursorShape normal_cursor_shape() { return display.normal_shape; }
CursorShape insert_cursor_shape() { return display.insert_shape; }
AdapterClass display_adapter_class() { return display.adapter; }
DisplayType display_type() { return display.display; }
uint8_t display_bios_mode() { return display.mode.bios_mode; }
bool display_cursor_hidden() { return display.shape_cache == hidden_cursor_shape; }
