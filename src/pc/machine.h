// The seam between the program and the PC it runs on.
//
// The program reaches its platform the way a real-mode DOS program does:
// software interrupts with a register record, bytes and words at far
// addresses of a 1 MiB memory, and I/O ports. Everything behind this
// interface is the stand-in PC in src/pc/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// x86 general and segment registers as a software interrupt sees them,
// with the two flags that the services used here answer in.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    bool carry = false;
    bool zero = false;  // ZF, as INT 16h AH=01h/11h answers

    uint8_t al() const { return low(ax); }
    uint8_t ah() const { return high(ax); }
    uint8_t bl() const { return low(bx); }
    uint8_t bh() const { return high(bx); }
    uint8_t cl() const { return low(cx); }
    uint8_t ch() const { return high(cx); }
    uint8_t dl() const { return low(dx); }
    uint8_t dh() const { return high(dx); }
    void set_al(uint8_t v) { set_low(ax, v); }
    void set_ah(uint8_t v) { set_high(ax, v); }
    void set_bl(uint8_t v) { set_low(bx, v); }
    void set_bh(uint8_t v) { set_high(bx, v); }
    void set_cl(uint8_t v) { set_low(cx, v); }
    void set_ch(uint8_t v) { set_high(cx, v); }
    void set_dl(uint8_t v) { set_low(dx, v); }
    void set_dh(uint8_t v) { set_high(dx, v); }

    static uint8_t low(uint16_t r) { return static_cast<uint8_t>(r & 0xFF); }
    static uint8_t high(uint16_t r) { return static_cast<uint8_t>(r >> 8); }
    static void set_low(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0xFF00) | v); }
    static void set_high(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0x00FF) | (v << 8)); }
};

// A segment:offset address.
struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;
    friend bool operator==(const FarPtr&, const FarPtr&) = default;
    uint32_t linear() const { return (static_cast<uint32_t>(segment) << 4) + offset; }
};

// The process has ended, as a test sees it: the scripted host throws it at
// the DOS exit (INT 21h AH=4Ch, INT 20h) and it unwinds to the test that ran
// the program. The real program's host ends the Linux process instead.
struct ProcessExit {
    int exit_code = 0;
    bool through_int20 = false;
};

// An interrupt handler written in C++ and installed by the program at an
// address of its own code segment.
using InterruptHandler = std::function<void(Registers&)>;

class Machine {
public:
    virtual ~Machine() = default;

    // INT n: dispatched through the interrupt vector table, so a vector the
    // program has taken over reaches the program's handler.
    virtual void interrupt(uint8_t n, Registers& regs) = 0;

    virtual uint8_t read_byte(FarPtr at) = 0;
    virtual void write_byte(FarPtr at, uint8_t value) = 0;
    virtual uint16_t read_word(FarPtr at) = 0;
    virtual void write_word(FarPtr at, uint16_t value) = 0;
    // Block write of `count` bytes (cells of video memory, buffers).
    virtual void write_block(FarPtr at, const uint8_t* bytes, size_t count) = 0;
    virtual void read_block(FarPtr at, uint8_t* bytes, size_t count) = 0;

    virtual uint8_t port_in(uint16_t port) = 0;
    virtual void port_out(uint16_t port, uint8_t value) = 0;

    // Interrupt flag (CLI / STI).
    virtual void disable_interrupts() = 0;
    virtual void enable_interrupts() = 0;

    // Registers a C++ handler at an address of the program's code; a vector
    // pointing there makes the stand-in call it.
    virtual void install_handler(FarPtr at, InterruptHandler handler) = 0;
};
