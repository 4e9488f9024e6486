// The program's typed calls of MS-DOS (INT 21h, and INT 20h on DOS 1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine.h"

struct DosVersion {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint16_t packed() const { return static_cast<uint16_t>(major * 256 + minor); }
};

DosVersion dos_version();                          // AH=30h
FarPtr dos_get_vector(uint8_t number);             // AH=35h
void dos_set_vector(uint8_t number, FarPtr handler);  // AH=25h
void dos_resize_block(uint16_t segment, uint16_t paragraphs);  // AH=4Ah, result ignored
[[noreturn]] void dos_exit(uint8_t exit_code);     // AH=4Ch
[[noreturn]] void dos1_exit();                     // INT 20h
uint8_t dos_get_break_checking();                  // AX=3300h
void dos_set_break_checking(uint8_t on);           // AX=3301h
uint16_t dos_device_information(uint16_t handle);  // AX=4400h, DX
void dos_direct_output(uint8_t byte);              // AH=06h
void dos_flush_typeahead();                        // AX=0C00h
uint8_t dos_flush_and_read_key();                  // AX=0C07h
void dos_disk_reset();                             // AH=0Dh
uint16_t dos_extended_error();                     // AH=59h, BX=0
// AH=3Fh: bytes read (0 at the end of the input).
uint16_t dos_read(uint16_t handle, uint8_t* bytes, uint16_t count);
// AH=40h: the result is not checked by the callers.
void dos_write(uint16_t handle, const uint8_t* bytes, uint16_t count);

// AH=40h of one byte at a time to a handle, the call behind every byte of
// redirected output: the byte put in the transfer buffer, then the call,
// its result not checked. What every byte's call has in common is worked
// out once, when the writer is made.
class DosByteWriter {
public:
    explicit DosByteWriter(uint16_t handle);
    [[gnu::always_inline]] void write(uint8_t byte) {
        machine_.write_byte(buffer_, byte);
        Registers regs;
        regs.ax = 0x4000;
        regs.bx = handle_;
        regs.cx = 1;
        regs.ds = buffer_.segment;
        regs.dx = buffer_.offset;
        machine_.interrupt(0x21, regs);
    }

private:
    Machine& machine_;
    FarPtr buffer_;
    uint16_t handle_;
};

// Device information bits (AX=4400h).
namespace device_info {
constexpr uint16_t is_device = 0x80;
constexpr uint16_t console_input = 0x01;
constexpr uint16_t console_output = 0x02;
}  // namespace device_info
