// A Machine that hands everything to the stand-in PC and keeps a log of
// the program's software interrupts and port writes, so a test can compare
// the calls and their order with what the program must do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/machine.h"

struct MachineCall {
    enum class Kind { Interrupt, PortOut, Mark };
    Kind kind = Kind::Interrupt;
    uint8_t number = 0;  // interrupt number; the mark's value
    Registers in;        // registers as the program passed them
    uint16_t port = 0;
    uint8_t value = 0;
};

class RecordingMachine final : public Machine {
public:
    explicit RecordingMachine(Machine& inner) : inner_(inner) {}

    std::vector<MachineCall> calls;

    // A marker in the log (a start-up step done, say).
    void mark(uint8_t value) { calls.push_back({MachineCall::Kind::Mark, value, {}, 0, 0}); }

    void interrupt(uint8_t n, Registers& regs) override {
        calls.push_back({MachineCall::Kind::Interrupt, n, regs, 0, 0});
        inner_.interrupt(n, regs);
    }
    uint8_t read_byte(FarPtr at) override { return inner_.read_byte(at); }
    void write_byte(FarPtr at, uint8_t value) override { inner_.write_byte(at, value); }
    uint16_t read_word(FarPtr at) override { return inner_.read_word(at); }
    void write_word(FarPtr at, uint16_t value) override { inner_.write_word(at, value); }
    void write_block(FarPtr at, const uint8_t* bytes, size_t count) override { inner_.write_block(at, bytes, count); }
    void read_block(FarPtr at, uint8_t* bytes, size_t count) override { inner_.read_block(at, bytes, count); }
    uint8_t port_in(uint16_t port) override { return inner_.port_in(port); }
    void port_out(uint16_t port, uint8_t value) override {
        calls.push_back({MachineCall::Kind::PortOut, 0, {}, port, value});
        inner_.port_out(port, value);
    }
    void disable_interrupts() override { inner_.disable_interrupts(); }
    void enable_interrupts() override { inner_.enable_interrupts(); }
    void install_handler(FarPtr at, InterruptHandler handler) override {
        inner_.install_handler(at, std::move(handler));
    }

private:
    Machine& inner_;
};

// One INT 21h call as text: AX in hex, then the registers the function
// takes ("2500 1010:1100", "4400 bx=0001", "3301 dl=00", "0600 dl=0D").
inline std::string describe_dos_call(const Registers& r) {
    char text[48];
    switch (r.ah()) {
    case 0x25:
        std::snprintf(text, sizeof text, "%04X %04X:%04X", r.ax, r.ds, r.dx);
        break;
    case 0x4A:
        std::snprintf(text, sizeof text, "%04X es=%04X bx=%04X", r.ax, r.es, r.bx);
        break;
    case 0x44:
    case 0x59:
        std::snprintf(text, sizeof text, "%04X bx=%04X", r.ax, r.bx);
        break;
    case 0x3F:
    case 0x40:
        std::snprintf(text, sizeof text, "%02X00 bx=%04X cx=%04X", r.ah(), r.bx, r.cx);
        break;
    case 0x06:
        std::snprintf(text, sizeof text, "0600 dl=%02X", r.dl());
        break;
    case 0x33:
        if (r.al() == 0x01) {
            std::snprintf(text, sizeof text, "%04X dl=%02X", r.ax, r.dl());
            break;
        }
        [[fallthrough]];
    default:
        // Functions that take nothing beyond AH (and AL where it selects).
        std::snprintf(text, sizeof text, "%04X", (r.ah() == 0x30 || r.ah() == 0x0D) ? r.ax & 0xFF00 : r.ax);
        break;
    }
    return text;
}

// One INT 10h call as text: AX, BX, CX, DX in hex.
inline std::string describe_video_call(const Registers& r) {
    char text[40];
    std::snprintf(text, sizeof text, "%04X %04X %04X %04X", r.ax, r.bx, r.cx, r.dx);
    return text;
}
