#include "pc/pc.h"

#include <array>
#include <cstring>

namespace {

// Where the stand-in's own services sit: the BIOS in segment F000h, DOS in
// segment 0070h. Vectors nobody serves point at an IRET.
constexpr uint16_t bios_segment = 0xF000;
constexpr uint16_t dos_segment = 0x0070;
constexpr uint16_t iret_offset = 0xFF53;

constexpr bool is_bios_vector(uint8_t n) { return n < 0x20 || n == 0x4A || n == 0x70; }
constexpr bool is_dos_vector(uint8_t n) { return n >= 0x20 && n <= 0x2F; }

constexpr FarPtr service_vector(uint8_t n) {
    if (is_bios_vector(n)) return {bios_segment, static_cast<uint16_t>(0xE000 + n * 0x10)};
    if (is_dos_vector(n)) return {dos_segment, static_cast<uint16_t>(0x0400 + n * 0x10)};
    return {bios_segment, iret_offset};
}

// A vector as the table holds it: the offset in the low word.
constexpr uint32_t packed(FarPtr v) { return static_cast<uint32_t>(v.segment) << 16 | v.offset; }

constexpr uint64_t no_vector = uint64_t{1} << 32;

}  // namespace

StandInPc::StandInPc(const PcSettings& settings, Host& host)
    : settings_(settings), host_(host), video_(memory_, host, settings.video), keyboard_(memory_, host),
      dos_(*this, memory_, host, video_, keyboard_, settings.dos), direct_dos_vector_(packed(service_vector(0x21))) {
    program_handlers_.reserve(16);  // as many as the program installs: one allocation
    power_on();
}

FarPtr StandInPc::builtin_vector(uint8_t n) { return service_vector(n); }

void StandInPc::power_on() {
    // The vector table as power-on leaves it, made once at compile time and
    // written as one block.
    static constexpr std::array<uint8_t, 256 * 4> vectors = [] {
        std::array<uint8_t, 256 * 4> table{};
        for (int n = 0; n < 256; ++n) {
            // Free user vectors hold nothing at power-on.
            if ((n >= 0x60 && n <= 0x67) || n >= 0xEF) continue;
            FarPtr v = service_vector(static_cast<uint8_t>(n));
            table[n * 4] = static_cast<uint8_t>(v.offset);
            table[n * 4 + 1] = static_cast<uint8_t>(v.offset >> 8);
            table[n * 4 + 2] = static_cast<uint8_t>(v.segment);
            table[n * 4 + 3] = static_cast<uint8_t>(v.segment >> 8);
        }
        return table;
    }();
    memory_.write(0, vectors.data(), vectors.size());
    for (const PcSettings::Vector& v : settings_.start_vectors) memory_.set_vector(v.number, FarPtr{v.segment, v.offset});

    memory_.set_byte(FarPtr{0xF000, 0xFFFE}, settings_.model_byte);
    uint16_t equipment = 0x0001;  // a diskette drive
    if (settings_.coprocessor) equipment |= 0x0002;
    memory_.set_word(bda::at(bda::equipment), equipment);
    memory_.set_byte(bda::at(bda::keyboard_flags3), settings_.enhanced_keyboard ? 0x10 : 0x00);
    keyboard_.power_on();
    video_.power_on();  // adds the display bits to the equipment list
}

void StandInPc::write_block(FarPtr at, const uint8_t* bytes, size_t count) { memory_.write(at.linear(), bytes, count); }

void StandInPc::read_block(FarPtr at, uint8_t* bytes, size_t count) { memory_.read(at.linear(), bytes, count); }

uint8_t StandInPc::port_in(uint16_t port) {
    uint8_t value = 0xFF;
    if (port == 0x21) return pic_mask_;
    if (video_.port_in(port, value)) return value;
    return 0xFF;
}

void StandInPc::port_out(uint16_t port, uint8_t value) {
    if (port == 0x21) {
        pic_mask_ = value;
        return;
    }
    video_.port_out(port, value);
}

void StandInPc::install_handler(FarPtr at, InterruptHandler handler) {
    uint32_t linear = at.linear();
    for (auto& [where, installed] : program_handlers_) {
        if (where != linear) continue;
        installed = std::move(handler);
        return;
    }
    program_handlers_.emplace_back(linear, std::move(handler));
    ++handlers_generation_;
    if (linear == service_vector(0x21).linear()) direct_dos_vector_ = no_vector;
}

StandInPc::Route StandInPc::route_for(uint32_t vector) const {
    Route route;
    route.vector = vector;
    route.generation = handlers_generation_;
    FarPtr at{static_cast<uint16_t>(vector >> 16), static_cast<uint16_t>(vector)};
    for (size_t i = 0; i < program_handlers_.size(); ++i) {
        if (program_handlers_[i].first != at.linear()) continue;
        route.service = Service::Program;
        route.handler = static_cast<uint16_t>(i);
        return route;
    }
    static constexpr std::pair<uint8_t, Service> builtins[] = {
        {0x10, Service::Video}, {0x11, Service::Equipment}, {0x15, Service::System}, {0x16, Service::Keyboard},
        {0x20, Service::Dos20}, {0x21, Service::Dos21},     {0x24, Service::Critical},
    };
    for (auto [n, service] : builtins) {
        if (!(at == service_vector(n))) continue;
        route.service = service;
        return route;
    }
    return route;  // anything else is an IRET
}

void StandInPc::run(const Route& route, Registers& regs) {
    switch (route.service) {
    case Service::Iret:
        return;
    case Service::Video:
        video_.interrupt10(regs);
        return;
    case Service::Equipment:
        regs.ax = memory_.word(bda::at(bda::equipment));
        return;
    case Service::System:
        system_services(regs);
        return;
    case Service::Keyboard:
        keyboard_.interrupt16(regs);
        return;
    case Service::Dos20:
        dos_.interrupt20(regs);
        return;
    case Service::Dos21:
        dos_.serve21(regs);
        return;
    case Service::Critical:
        regs.set_al(3);  // DOS's own handler, never asking: fail the call
        return;
    case Service::Program:
        run_program_handler(route.handler, regs);
        return;
    }
}

void StandInPc::run_program_handler(uint16_t index, Registers& regs) {
    InterruptHandler copy = program_handlers_[index].second;  // it may reinstall itself
    copy(regs);
}

void StandInPc::interrupt(uint8_t n, Registers& regs) {
    // INT 21h whose vector leads straight to DOS, as it does from start to
    // end of a run, needs no route: DOS serves it at once (its busiest calls
    // inline, with no call of their own).
    if (n == 0x21 && vector_at(0x21) == direct_dos_vector_) {
        dos_.serve21(regs);
        return;
    }
    dispatch(n, regs);
}

uint32_t StandInPc::vector_at(uint8_t n) const {
    // The vector's four bytes: offset, then segment (the table is never at
    // the 1 MiB wrap).
    const uint8_t* entry = memory_.data() + n * 4u;
    return static_cast<uint32_t>(entry[0] | (entry[1] << 8)) | static_cast<uint32_t>(entry[2] | (entry[3] << 8)) << 16;
}

void StandInPc::dispatch(uint8_t n, Registers& regs) {
    uint32_t vector = vector_at(n);
    Route& route = routes_[n];
    if (route.generation != handlers_generation_ || route.vector != vector) route = route_for(vector);
    run(route, regs);
}

// INT 15h, the AT BIOS's system services: only AH=86h, wait CX:DX
// microseconds, which the host sleeps.
void StandInPc::system_services(Registers& regs) {
    if (regs.ah() != 0x86) {
        regs.carry = true;
        regs.set_ah(0x86);  // function not supported
        return;
    }
    uint32_t microseconds = (static_cast<uint32_t>(regs.cx) << 16) | regs.dx;
    host_.present();
    host_.delay_ms((microseconds + 999) / 1000);
    regs.carry = false;
}

uint16_t StandInPc::load_process() { return dos_.load_process(host_.environment()); }

void StandInPc::shut_down() {
    dos_.flush_standard_output(false);
    host_.present();
}

int run_process(StandInPc& pc, void (*entry)(Machine&, uint16_t psp)) {
    uint16_t psp = pc.load_process();
    int exit_code = 0;
    try {
        entry(pc, psp);
    } catch (const ProcessExit& end) {
        exit_code = end.exit_code;
    }
    pc.shut_down();
    return exit_code;
}
