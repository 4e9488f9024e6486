// The display binding's state record, for tests.
#pragma once

#include <cstdint>

#include "console/display_adapter.h"

enum class PaletteKind { Line200, Line350, Monochrome };

// The fixed description of one text mode.
struct ModeDescriptor {
    uint8_t bios_mode;            // without the colour flag: 0, 2, or 7
    uint8_t columns;
    uint8_t rows;                 // the default
    uint16_t segment;             // video memory
    uint16_t page_paragraphs;     // one page at 25 rows
    uint8_t highest_page;
    uint8_t attribute, foreground, background;  // at start
    PaletteKind palette;
};

// The descriptor in use: the BIOS mode chosen (colour flag added) and the
// rows accepted, with the page size, highest page and palette that follow.
struct ModeInUse {
    ModeDescriptor descriptor = {};
    uint8_t bios_mode = 3;
    uint8_t rows = 25;
    uint16_t page_paragraphs = 0x100;
    uint8_t highest_page = 3;
    PaletteKind palette = PaletteKind::Line200;
};

struct DisplayState {
    AdapterClass adapter = AdapterClass::Cga;
    DisplayType display = DisplayType::PlainColour;
    uint16_t video_kb = 16;
    bool has_palette = false;
    ModeInUse mode = {};
    uint16_t page_offset[8] = {};  // bytes
    uint8_t output_page = 0;
    uint8_t shown_page = 0;
    CursorShape normal_shape = 0x0707;
    CursorShape insert_shape = 0x0407;
    CursorShape shape_cache = 0xFFFF;  // matches no shape
    uint8_t start_equipment = 0;
    uint8_t start_mode = 3;
    uint8_t start_colour = 1;
    uint8_t start_columns = 80;
    uint8_t start_rows = 25;
    uint8_t start_pages = 0;
    CursorShape start_shape = 0x0707;
    bool mode_set_pending = false;
    bool scroll_pending = false;
    bool prepared = false;
};

const DisplayState& display_state();
