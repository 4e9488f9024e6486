// What the stand-in PC and DOS are: every fact a test may choose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class VideoCard {
    Mda,       // monochrome display adapter, 4 KB at B000h
    Cga,       // colour graphics adapter, 16 KB at B800h
    Ega,       // enhanced graphics adapter with its switch settings
    Mcga,      // multi-colour graphics array
    Vga,       // video graphics array
    Hercules,  // Hercules graphics card (an MDA with a driver that answers INT 10h EFh)
};

enum class VgaMonitor {
    Colour,
    Monochrome,
    McgaVga,  // the BIOS reports "VGA active" in 0040:0089 bit 0
};

struct VideoSettings {
    VideoCard card = VideoCard::Vga;
    VgaMonitor vga_monitor = VgaMonitor::Colour;
    // EGA: memory size in KB (64 to 256), monitor switch setting (low four
    // bits of CL from INT 10h AH=12h BL=10h: 9 enhanced colour, above 9
    // monochrome, below 9 plain colour), and whether a monochrome monitor is
    // attached (BH).
    unsigned ega_memory_kb = 256;
    uint8_t ega_switches = 0x09;
    bool ega_monochrome = false;
    // MCGA/VGA memory size in KB (64 to 256).
    unsigned vga_memory_kb = 256;
    // Hercules: the DH that its driver returns from INT 10h EFh (0: 32 KB card).
    uint8_t hercules_dh = 1;

    // The display state when the program starts.
    uint8_t start_mode = 3;
    uint8_t start_rows = 25;
    uint8_t start_page = 0;
    uint8_t start_cursor_row = 0;  // 0-based, as the BIOS keeps it
    uint8_t start_cursor_column = 0;
    uint16_t start_cursor_shape = 0x0607;
};

enum class HandleKind {
    Console,  // the console device (the terminal)
    File,     // a disk file or a pipe
    Device,   // a character device that is not the console (/dev/null)
};

struct DosSettings {
    uint8_t version_major = 6;
    uint8_t version_minor = 22;
    bool break_checking = false;  // DOS Ctrl-Break checking as found
    uint16_t psp_segment = 0x1000;
    // First paragraph beyond the process's memory block (PSP offset 2).
    uint16_t memory_top_segment = 0xA000;
};

struct PcSettings {
    VideoSettings video;
    DosSettings dos;
    uint8_t model_byte = 0xFC;    // F000h:FFFEh (FCh: PC/AT)
    bool enhanced_keyboard = true;  // 0040:0096 bit 4
    // Equipment list bit 1: by default, whether the host has an x87 unit
    // that this build's hardware arithmetic engine uses.
    bool coprocessor = DMSCONV_X87_HARDWARE != 0;
    // Interrupt vectors found at start that differ from the stand-in's own.
    struct Vector {
        uint8_t number;
        uint16_t segment, offset;
    };
    std::vector<Vector> start_vectors;
};
