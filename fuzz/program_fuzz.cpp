// Fuzzes line entry and numeric entry through the whole program on the
// scripted host: the input is keys (from the keyboard) or bytes (from
// redirected standard input). Whatever arrives, the program must end by its
// own rules: a report, a refusal, a Break or the end of the input, never a
// crash, a hang or a sanitizer finding.
#include <cstddef>
#include <cstdint>

#include "arithmetic/arithmetic.h"
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"
#include "host/scripted_host.h"

namespace {

// Keys worth pressing, as the keyboard BIOS delivers them (AH scan, AL char).
// clang-format off
constexpr uint16_t keys[] = {
    0x1C0D, 0x0E08, 0x0F09, 0x011B, 0x53E0, 0x52E0, 0x47E0, 0x4FE0,   // Enter BS Tab Esc Del Ins Home End
    0x4BE0, 0x4DE0, 0x48E0, 0x50E0, 0x73E0, 0x74E0, 0x75E0, 0x77E0,   // arrows, Ctrl-Left/Right/End/Home
    0x76E0, 0x3B00, 0x5400, 0x8500, 0x8700, 0x1E00, 0x0F00, 0x7800,   // Ctrl-PgDn F1 S-F1 F11 S-F11 Alt-A S-Tab Alt-1
    0x49E0, 0x8DE0, 0x1205, 0x1414, 0x2E03, 0x0000, 0x1E01, 0x00FD,   // PgUp Ctrl-Up Ctrl-E Ctrl-T Ctrl-C Break Ctrl-A FDh
    0x0000 | 0xFF, 0x2D78,                                            // FFh, x
};
// clang-format on

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t mode = data[0];
    ++data;
    --size;

    ScriptedHost host;
    PcSettings settings;
    settings.coprocessor = (mode & 0x04) == 0;
    if (mode & 0x08) host.environment_strings.push_back("NO87=");
    if (mode & 0x01) {
        // Redirected standard input (and output when bit 1 is set).
        host.input_kind = HandleKind::File;
        host.input.assign(reinterpret_cast<const char*>(data), size);
        if (mode & 0x02) host.output_kind = HandleKind::File;
    } else {
        // Keys: printable bytes are typed as they are; bytes of 80h and up
        // pick a key from the table; a few keys arrive only during waits.
        if (mode & 0x02) host.output_kind = HandleKind::File;
        for (size_t i = 0; i < size; ++i) {
            uint8_t b = data[i];
            uint16_t code = b < 0x80 ? b : keys[(b - 0x80) % std::size(keys)];
            if (b >= 0xF8) {
                host.type_while_waiting(code);
            } else {
                host.type(code);
            }
        }
    }
    StandInPc pc(settings, host);
    try {
        run_process(pc, start_program);
    } catch (const ScriptExhausted&) {
        // The program waited for more keys: the end of this input.
    }
    return 0;
}
