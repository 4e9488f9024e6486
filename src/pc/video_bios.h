// The stand-in's video BIOS (INT 10h), video memory and display ports.
//
// One display card is installed, chosen by VideoSettings: MDA, CGA, EGA,
// MCGA, VGA or Hercules. Like a real BIOS it keeps most of its state in the
// BIOS data area (mode, columns, page size and start, cursor positions and
// shape, displayed page, rows, character height, EGA/VGA flags); the rest
// (palette, border, CRT controller registers, scan lines) is the card's.
#pragma once

#include <cstdint>

#include "pc/host.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"

class VideoBios {
public:
    VideoBios(PcMemory& memory, Host& host, const VideoSettings& settings);

    // Power-on state: the BIOS data area's video bytes, the equipment
    // list's display bits, the mode, page, cursor and screen as the settings
    // give them.
    void power_on();

    // INT 10h.
    void interrupt10(Registers& regs);

    // Display ports: 3DAh/3BAh status, CRT controller 3D4h/3D5h and
    // 3B4h/3B5h, Hercules configuration 3BFh. Returns false for a port that
    // is not the display's.
    bool port_in(uint16_t port, uint8_t& value);
    bool port_out(uint16_t port, uint8_t value);

    // What a renderer needs to show the displayed page.
    struct View {
        uint32_t page_linear = 0xB8000;
        uint8_t mode = 3;
        uint8_t columns = 80;
        uint8_t rows = 25;
        uint8_t cursor_row = 0, cursor_column = 0;  // 0-based, of the displayed page
        uint16_t cursor_shape = 0x0607;             // CRT controller 0Ah (high) and 0Bh (low)
        uint8_t border = 0;
        uint8_t palette[17] = {};
        bool blink_enabled = true;
        bool text = true;        // a text mode (0-3, 7); otherwise cells mean nothing
        uint8_t page = 0;        // displayed page
        uint8_t char_height = 16;  // scan lines per character row
    };
    View view() const;

    // Text written by DOS console output lands here (INT 10h AH=0Eh).
    void teletype(uint8_t ch);

    // For tests: reads of the status port (3DAh or 3BAh) and writes to the
    // CRT controller's data port so far, a CRT controller register, the
    // Hercules configuration port, and where the static functionality table
    // of INT 10h AH=1Bh lies.
    uint64_t status_reads() const { return card_.status_reads; }
    uint64_t crtc_data_writes() const { return card_.crtc_data_writes; }
    uint8_t crtc_register(uint8_t index) const { return card_.crtc[index & 0x1F]; }
    uint8_t hercules_config() const { return card_.hercules_config; }
    uint16_t scan_lines() const { return card_.scan_lines; }
    // The static functionality table of AH=1Bh: in the system BIOS's
    // segment, on the page of the model byte, so the machine's start
    // touches no page of memory for it alone.
    static constexpr FarPtr functionality_table_at = {0xF000, 0xFE00};

private:
    // The card's own state, beside what the BIOS data area holds.
    struct CardState {
        bool text = true;
        uint16_t segment = 0xB800;      // video memory of the mode in use
        uint16_t scan_lines = 400;      // vertical resolution of the text modes
        uint16_t vga_scan_lines = 400;  // MCGA/VGA: chosen for the next mode set
        uint8_t palette[17] = {};
        bool blink_enabled = true;
        uint8_t crtc_index = 0;
        uint8_t crtc[32] = {};
        uint8_t hercules_config = 0;
        uint64_t status_reads = 0;
        uint64_t crtc_data_writes = 0;
    };

    // --- video_bios.cpp: modes, cursor, pages, text ---------------------------
    void set_mode(uint8_t mode, bool clear_memory);
    void load_font(uint8_t char_height);
    void set_rows(uint8_t rows, uint8_t char_height);
    void set_cursor_shape(uint16_t shape);
    void select_page(uint8_t page);
    void scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines, uint8_t fill);
    void write_repeated(uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count);
    uint8_t highest_page() const;
    uint16_t display_scan_lines() const;
    bool mono_display() const;
    uint32_t page_linear(uint8_t page) const;
    uint8_t columns() const;
    uint8_t rows() const;

    // --- video_info.cpp: detection answers and the EGA/VGA extras ---------------
    void write_bda_card_bytes();
    void install_functionality_table();
    void palette_service(Registers& regs);
    void character_generator(Registers& regs);
    void alternate_select(Registers& regs);
    void functionality_state(Registers& regs);
    void hercules_query(Registers& regs);

    // --- video_ports.cpp -----------------------------------------------------------
    uint8_t status_value();
    bool mono_ports() const;

    PcMemory& memory_;
    Host& host_;
    VideoSettings settings_;
    CardState card_;
};
