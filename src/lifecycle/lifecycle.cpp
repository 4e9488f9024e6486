// A first start-up and end: redirection, the screen, the dialogue.
#include "lifecycle/lifecycle.h"

#include "console/display_adapter.h"
#include "console/text_screen.h"
#include "dialogue/conversion_dialogue.h"
#include "lifecycle/arithmetic.h"
#include "lifecycle/dos_services.h"
#include "lifecycle/process.h"

namespace {

struct LifecycleState {
    ErrorCode error_code = 0;
    bool enhanced_keyboard = false;
};
LifecycleState lifecycle = {};

bool redirected(uint16_t info) {
    if (!(info & device_info::is_device)) return true;
    return !(info & (device_info::console_input | device_info::console_output));
}

}  // namespace

void record_error_code(ErrorCode code) { lifecycle.error_code = code; }
ErrorCode recorded_error_code() { return lifecycle.error_code; }
bool enhanced_keyboard_in_use() { return lifecycle.enhanced_keyboard; }

void start_program(Machine& m, uint16_t psp) {
    attach_process(m, psp);
    lifecycle = {};
    reset_text_screen();
    reset_display_adapter();
    dialogue_variables() = {};
    init_arithmetic(0);
    // Models FCh and below, and FEh, carry the enhanced-keyboard flag.
    uint8_t model = m.read_byte(FarPtr{0xF000, 0xFFFE});
    if (model <= 0xFC || model == 0xFE) lifecycle.enhanced_keyboard = (m.read_byte(FarPtr{0x0040, 0x0096}) & 0x10) != 0;
    start_screen();
    ConsoleRedirection r;
    r.output_redirected = redirected(dos_device_information(1));
    r.input_redirected = redirected(dos_device_information(0));
    set_console_redirection(r);
    reset_arithmetic();
    run_conversion_dialogue();
}

void end_program() {
    lifecycle.error_code = 0;
    finish_program(0);
}

void break_program() {
    dos_flush_typeahead();
    lifecycle.error_code = error_code::break_text;
    for (char c : std::string_view("*Break*")) dos_direct_output(static_cast<uint8_t>(c));
    finish_program(0);
}

void finish_program(uint8_t exit_code) {
    if (screen_prepared()) restore_screen();
    end_arithmetic();
    dos_exit(exit_code);
}

void fatal_exit(uint8_t) { finish_program(255); }
