// The stand-in's video BIOS (INT 10h), video memory and display ports.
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
        uint8_t cursor_row = 0, cursor_column = 0;
        uint16_t cursor_shape = 0x0607;
        uint8_t border = 0;
        uint8_t palette[17] = {};
        bool blink_enabled = true;
    };
    View view() const;

    // Text written by DOS console output lands here (INT 10h AH=0Eh).
    void teletype(uint8_t ch);

private:
    PcMemory& memory_;
    Host& host_;
    VideoSettings settings_;
};
