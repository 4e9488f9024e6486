// The stand-in PC: memory with its vector table and BIOS data area, the
// BIOS services, the DOS kernel and the ports, behind the Machine seam.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "pc/dos_kernel.h"
#include "pc/host.h"
#include "pc/keyboard_bios.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "pc/video_bios.h"

class StandInPc final : public Machine {
public:
    StandInPc(const PcSettings& settings, Host& host);

    // --- Machine -------------------------------------------------------------
    void interrupt(uint8_t n, Registers& regs) override;
    uint8_t read_byte(FarPtr at) override { return memory_.byte(at); }
    void write_byte(FarPtr at, uint8_t value) override { memory_.set_byte(at, value); }
    uint16_t read_word(FarPtr at) override { return memory_.word(at); }
    void write_word(FarPtr at, uint16_t value) override { memory_.set_word(at, value); }
    void write_block(FarPtr at, const uint8_t* bytes, size_t count) override;
    void read_block(FarPtr at, uint8_t* bytes, size_t count) override;
    uint8_t port_in(uint16_t port) override;
    void port_out(uint16_t port, uint8_t value) override;
    void disable_interrupts() override { interrupts_enabled_ = false; }
    void enable_interrupts() override { interrupts_enabled_ = true; }
    void install_handler(FarPtr at, InterruptHandler handler) override;

    // --- the stand-in's own side --------------------------------------------
    // Builds the process (environment, PSP, memory block) and gives its PSP.
    uint16_t load_process();
    // Flushes buffered output and presents the screen (the process ended).
    void shut_down();

    // The address of the stand-in's own service for vector n at power-on.
    static FarPtr builtin_vector(uint8_t n);

    PcMemory& memory() { return memory_; }
    const PcMemory& memory() const { return memory_; }
    VideoBios& video() { return video_; }
    KeyboardBios& keyboard() { return keyboard_; }
    DosKernel& dos() { return dos_; }
    const PcSettings& settings() const { return settings_; }
    bool interrupts_enabled() const { return interrupts_enabled_; }
    uint8_t pic_mask() const { return pic_mask_; }

private:
    // What a vector leads to: one of the stand-in's services, a handler of
    // the program, or an IRET.
    enum class Service : uint8_t { Iret, Video, Equipment, System, Keyboard, Dos20, Dos21, Critical, Program };
    struct Route {
        uint32_t vector = 0;  // segment:offset as the table holds it
        uint32_t generation = 0;  // handlers_generation_ when it was found
        Service service = Service::Iret;
        uint16_t handler = 0;  // index in program_handlers_ for Program
    };

    void power_on();
    uint32_t vector_at(uint8_t n) const;  // segment:offset as the table holds it
    // Every interrupt but INT 21h straight to the stand-in's DOS.
    [[gnu::noinline]] void dispatch(uint8_t n, Registers& regs);
    [[gnu::noinline]] Route route_for(uint32_t vector) const;  // a vector changed or a handler came
    // The service a route leads to.
    [[gnu::noinline]] void run(const Route& route, Registers& regs);
    // Kept out of line: the common services need none of its frame.
    [[gnu::noinline]] void run_program_handler(uint16_t index, Registers& regs);
    void system_services(Registers& regs);

    PcSettings settings_;
    Host& host_;
    PcMemory memory_;
    VideoBios video_;
    KeyboardBios keyboard_;
    DosKernel dos_;
    // The program's handlers by linear address, and for each interrupt the
    // route its vector took last time (valid while the vector is unchanged
    // and no handler was installed since).
    std::vector<std::pair<uint32_t, InterruptHandler>> program_handlers_;
    std::array<Route, 256> routes_{};
    uint32_t handlers_generation_ = 1;  // a route of an older generation is stale
    // The vector of INT 21h that leads straight to the stand-in's DOS: its
    // own, while no handler of the program sits at that address; no vector
    // (a value above 32 bits) once one does.
    uint64_t direct_dos_vector_;
    bool interrupts_enabled_ = true;
    uint8_t pic_mask_ = 0xB8;  // port 21h as a PC/AT BIOS leaves it
};

// Runs a loaded program's entry on the stand-in and gives its exit code.
int run_process(StandInPc& pc, void (*entry)(Machine&, uint16_t psp));
