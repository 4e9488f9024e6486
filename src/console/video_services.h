// The program's typed calls of the video BIOS (INT 10h), each made exactly
// as the program makes it (function, registers, order is the caller's).
#pragma once

#include <cstdint>

#include "pc/machine.h"

// AX=1B00h, BX=0, ES:DI = a 64-byte buffer: functionality and state
// information. Gives AL, 1Bh where the BIOS has the function (MCGA, VGA).
uint8_t video_functionality_state(FarPtr buffer);

// AH=12h BL=10h: EGA information. BL the memory code (0-3: 64-256 KB, above
// it no EGA answered), BH 0 for colour, CL the switch settings.
struct EgaInformation {
    uint8_t memory_code = 0;
    bool monochrome = false;
    uint8_t switches = 0;
};
EgaInformation video_ega_information();

// AH=EFh, DX=FFFFh: a Hercules display driver's answer. DL stays FFh when no
// driver is there; DH 0 tells a 32 KB card.
struct HerculesAnswer {
    bool driver = false;
    uint8_t dh = 0;
};
HerculesAnswer video_hercules_query();

// AH=0Fh: the mode (AL, bit 7 the no-clear flag), columns (AH), page (BH).
struct VideoModeFound {
    uint8_t mode = 0;
    uint8_t columns = 0;
    uint8_t page = 0;
};
VideoModeFound video_get_mode();

// AX=1130h BH=00h DL=18h: the rows on the screen (DL + 1; only an EGA-class
// BIOS changes DL).
uint8_t video_font_rows();

// AH=03h BH=page: the cursor's row and column (0-based) and shape (CX).
struct VideoCursor {
    uint8_t row = 0;
    uint8_t column = 0;
    uint16_t shape = 0;
};
VideoCursor video_get_cursor(uint8_t page);

void video_set_mode(uint8_t mode);                                    // AH=00h
void video_set_cursor_shape(uint16_t shape);                          // AH=01h, CX
void video_set_cursor(uint8_t page, uint8_t row, uint8_t column);     // AH=02h, 0-based
void video_select_page(uint8_t page);                                 // AH=05h
// AH=06h: lines up in the window (0-based corners), the new rows in `fill`.
void video_scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines, uint8_t fill);
void video_write_blanks(uint8_t page, uint8_t attribute, uint16_t count);  // AH=09h AL=' '
void video_set_border(uint8_t value);                                 // AH=0Bh BX=value
void video_set_palette(FarPtr values);                                // AX=1002h, ES:DX 17 bytes
void video_load_8x8_font();                                           // AX=1112h BL=00h
// AH=12h BL=30h: scan lines of the next mode set, AL 01h for 350, 02h for 400.
void video_select_scan_lines(uint8_t code);
