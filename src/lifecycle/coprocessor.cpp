// The arithmetic unit's start and end: which engine runs (NO87, the
// equipment list), the coprocessor's fault signal and the unit's vectors.
#include "lifecycle/coprocessor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "arithmetic/arithmetic.h"
#include "runtime/dos_services.h"
#include "runtime/process.h"

namespace {

// The vectors through which arithmetic reaches the unit: 34h-3Bh stand for
// the x87 escape opcodes D8h-DFh, 3Ch for an escape with a segment
// override, 3Dh for FWAIT; 3Eh is saved and given back but not changed.
constexpr uint8_t first_unit_vector = 0x34;
constexpr uint8_t last_pointed_vector = 0x3D;
constexpr int saved_vector_count = 0x3E - 0x34 + 1;
constexpr uint8_t wait_vector = 0x3D;
constexpr uint8_t nmi_vector = 0x02;
constexpr uint8_t ctrl_c_vector = 0x23;

// The unit's entry points in the program's code segment (1000h-10FFh).
namespace entry_offset {
constexpr uint16_t software_vectors = 0x1000;     // 34h-3Dh, 4 bytes apart
constexpr uint16_t coprocessor_vectors = 0x1040;  // 34h-3Dh, 4 bytes apart
constexpr uint16_t fault_signal = 0x1080;         // NMI (02h)
constexpr uint16_t ctrl_c_exit = 0x1090;          // 23h
}  // namespace entry_offset

// Equipment list (INT 11h) bit 1: a coprocessor is installed.
constexpr uint16_t equipment_coprocessor = 0x0002;

struct CoprocessorState {
    bool vectors_taken = false;
    std::array<FarPtr, saved_vector_count> saved_vectors = {};
    bool hooks_in_place = false;
    FarPtr saved_nmi = {};
    FarPtr saved_ctrl_c = {};
};
CoprocessorState coprocessor = {};

FarPtr code_at(uint16_t offset) { return {code_segment(), offset}; }

// --- NO87 -----------------------------------------------------------------------

// DOS keeps an environment within 32 KiB.
constexpr uint16_t environment_limit_bytes = 0x8000;

// The environment as it lies in memory, read a block at a time, so that
// the end of a string is found by a search of the block rather than a read
// of every byte.
class EnvironmentView {
public:
    explicit EnvironmentView(uint16_t segment) : segment_(segment) {}

    uint8_t at(uint32_t offset) { return *bytes(offset, 1); }
    // The `count` bytes from `offset` on (count at most the block's size).
    const uint8_t* bytes(uint32_t offset, uint32_t count) {
        if (offset < start_ || offset + count > end_) load(offset);
        return block_.data() + (offset - start_);
    }
    // The offset just past the 0 that ends the string at `offset` (which
    // the block at hand holds), or the limit.
    uint32_t next_string(uint32_t offset) {
        for (;;) {
            const uint8_t* from = block_.data() + (offset - start_);
            const void* zero = std::memchr(from, 0, end_ - offset);
            if (zero != nullptr) return offset + static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - from) + 1;
            if (end_ >= environment_limit_bytes) return environment_limit_bytes;
            offset = end_;
            load(offset);
        }
    }

private:
    void load(uint32_t offset) {
        start_ = offset;
        end_ = offset + std::min<uint32_t>(block_bytes, 0x10000u - offset);  // within the segment
        machine().read_block(FarPtr{segment_, static_cast<uint16_t>(offset)}, block_.data(), end_ - start_);
    }

    static constexpr uint32_t block_bytes = 1024;
    uint16_t segment_;
    uint32_t start_ = 0, end_ = 0;  // the block holds [start_, end_)
    std::array<uint8_t, block_bytes> block_;  // only what load() filled is read
};

// Scans the environment strings for one that starts with "NO87=" and writes
// its value (leading spaces skipped), if any, to standard output.
bool scan_no87(uint16_t segment) {
    static constexpr char name[] = "NO87=";
    EnvironmentView environment(segment);
    uint32_t offset = 0;
    while (offset < environment_limit_bytes) {
        const uint8_t* entry = environment.bytes(offset, 5);
        if (entry[0] == 0) break;
        if (std::memcmp(entry, name, 5) == 0) {
            uint32_t at = offset + 5;
            while (at < environment_limit_bytes && environment.at(at) == ' ') ++at;
            std::string value;
            for (uint8_t c; at < environment_limit_bytes && (c = environment.at(at)) != 0; ++at)
                value += static_cast<char>(c);
            if (!value.empty()) {
                value += "\r\n";
                dos_write(1, reinterpret_cast<const uint8_t*>(value.data()), static_cast<uint16_t>(value.size()));
            }
            return true;
        }
        offset = environment.next_string(offset);
    }
    return false;
}

// --- the vectors ----------------------------------------------------------------

// The coprocessor's error line: the NMI, through whatever its vector holds.
void raise_nmi() {
    Registers regs;
    machine().interrupt(nmi_vector, regs);
}

void unhook_fault_signal() {
    if (!coprocessor.hooks_in_place) return;
    dos_set_vector(nmi_vector, coprocessor.saved_nmi);
    dos_set_vector(ctrl_c_vector, coprocessor.saved_ctrl_c);
    coprocessor.hooks_in_place = false;
    connect_fault_line(nullptr);
}

// Ctrl-C while the hooks are in place: both go back, then the previous
// Ctrl-C handler runs (through the vector, which is its own again).
void on_ctrl_c(Registers& regs) {
    unhook_fault_signal();
    machine().interrupt(ctrl_c_vector, regs);
}

void hook_fault_signal() {
    coprocessor.saved_nmi = dos_get_vector(nmi_vector);
    coprocessor.saved_ctrl_c = dos_get_vector(ctrl_c_vector);
    machine().install_handler(code_at(entry_offset::fault_signal), [](Registers&) { record_coprocessor_fault(); });
    machine().install_handler(code_at(entry_offset::ctrl_c_exit), on_ctrl_c);
    dos_set_vector(nmi_vector, code_at(entry_offset::fault_signal));
    dos_set_vector(ctrl_c_vector, code_at(entry_offset::ctrl_c_exit));
    coprocessor.hooks_in_place = true;
    connect_fault_line(raise_nmi);
}

// The program's arithmetic is compiled into direct calls of the unit, so
// the escape vectors are never raised by its own code. They still point into
// the program while it runs; the wait entry waits, the others return.
void take_unit_vectors(bool with_coprocessor) {
    uint16_t base = with_coprocessor ? entry_offset::coprocessor_vectors : entry_offset::software_vectors;
    for (int i = 0; i < saved_vector_count; ++i)
        coprocessor.saved_vectors[i] = dos_get_vector(static_cast<uint8_t>(first_unit_vector + i));
    for (uint8_t n = first_unit_vector; n <= last_pointed_vector; ++n) {
        FarPtr entry = code_at(static_cast<uint16_t>(base + (n - first_unit_vector) * 4));
        if (n == wait_vector)
            machine().install_handler(entry, [](Registers&) { arithmetic_wait(); });
        else
            machine().install_handler(entry, [](Registers&) {});
        dos_set_vector(n, entry);
    }
    coprocessor.vectors_taken = true;
}

}  // namespace

void reset_coprocessor() { coprocessor = {}; }

void init_arithmetic(uint16_t environment_segment) {
    reset_coprocessor();
    bool no87 = environment_segment != 0 && scan_no87(environment_segment);
    bool listed = false;
    if (!no87) {
        Registers regs;
        machine().interrupt(0x11, regs);
        listed = (regs.ax & equipment_coprocessor) != 0;
    }
    EngineKind engine = choose_engine(no87, listed);
    start_arithmetic_unit(engine);
    bool installed = engine == EngineKind::Hardware;
    if (installed) hook_fault_signal();
    take_unit_vectors(installed);
}

void end_arithmetic() {
    if (coprocessor.vectors_taken) {
        for (int i = 0; i < saved_vector_count; ++i)
            dos_set_vector(static_cast<uint8_t>(first_unit_vector + i), coprocessor.saved_vectors[i]);
        coprocessor.vectors_taken = false;
    }
    if (coprocessor_in_use()) reset_arithmetic();
    // Ctrl-C goes back as well: every vector the program takes over is given
    // back at its end.
    unhook_fault_signal();
}
