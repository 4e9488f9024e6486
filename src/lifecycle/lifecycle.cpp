#include "lifecycle/lifecycle.h"

#include "arithmetic/arithmetic.h"
#include "console/display_adapter.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/text_screen.h"
#include "dialogue/conversion_dialogue.h"
#include "lifecycle/coprocessor.h"
#include "lifecycle/error_report.h"
#include "lifecycle/lifecycle_internal.h"
#include "runtime/dos_services.h"
#include "runtime/process.h"

namespace {

// PSP fields read at start.
constexpr uint16_t psp_block_end = 0x02;
constexpr uint16_t psp_environment = 0x2C;
constexpr uint16_t max_data_paragraphs = 0x1000;  // one 64 KiB segment

// The interrupt controller's mask register and its lines.
constexpr uint16_t pic_mask_port = 0x21;
constexpr uint8_t irq0_timer = 0x01;
constexpr uint8_t irq2_cascade = 0x04;

constexpr uint32_t exit_pause_us = 150000;

struct SavedVector {
    FarPtr value = {};
    bool taken = false;
};

struct LifecycleState {
    DosVersion dos = {};
    uint16_t prefix_segment = 0;
    uint16_t environment_segment = 0;
    uint16_t data_top = 0;
    uint16_t stack_top = image::stack_top;
    uint16_t string_space_start = 0, string_space_end = 0;
    uint8_t saved_break = 0;
    bool break_taken = false;
    SavedVector start_divide;                    // step 5
    SavedVector divide, overflow_trap, critical;  // step 8
    SavedVector keyboard_copy, timer_copy, timer_tick;  // EFh, F0h, 1Ch (step 9)
    bool arithmetic_started = false;
    bool reporting = false;  // a report is being written
    bool finishing = false;
    bool in_disk_reset = false;
    ErrorCode error_code = 0;
    StartUpProbe start_up_probe = nullptr;  // a test's, for this run
};
LifecycleState lifecycle = {};

void step_done(int step) {
    if (lifecycle.start_up_probe != nullptr) lifecycle.start_up_probe(step);
}

FarPtr handler_at(uint16_t offset) { return {code_segment(), offset}; }

void save_vector(SavedVector& saved, uint8_t number) { saved.value = dos_get_vector(number); }

// Points a saved vector at one of the program's handlers.
void point_to_handler(SavedVector& saved, uint8_t number, uint16_t offset, InterruptHandler handler) {
    saved.taken = true;
    machine().install_handler(handler_at(offset), std::move(handler));
    dos_set_vector(number, handler_at(offset));
}

void give_back(SavedVector& saved, uint8_t number) {
    if (!saved.taken) return;
    dos_set_vector(number, saved.value);
    saved.taken = false;
}

bool redirected(uint16_t info) {
    if (!(info & device_info::is_device)) return true;
    return !(info & (device_info::console_input | device_info::console_output));
}

// INT 24h: DOS's critical-error question is never shown; the failure
// becomes a run-time error in the operation that made the DOS call.
void on_critical_error(Registers& regs) {
    if (lifecycle.in_disk_reset) {
        regs.set_al(0);  // ignore: a failure of our own disk reset
        return;
    }
    uint8_t dos_code = static_cast<uint8_t>(regs.di & 0xFF);
    bool non_disk = (regs.ah() & 0x80) != 0;
    uint16_t attribute = machine().read_word(FarPtr{regs.bp, static_cast<uint16_t>(regs.si + 4)});
    if (dos_code == 0) {
        lifecycle.in_disk_reset = true;
        dos_disk_reset();
        lifecycle.in_disk_reset = false;
    }
    uint16_t extended = lifecycle.dos.major >= 3 ? dos_extended_error() : 0;
    (void)dos_version();
    raise_error(critical_error_to_run_time_error(dos_code, non_disk, attribute, extended));
}

void exit_prompt() {
    dos_direct_output(0x0D);
    dos_direct_output(0x0A);
    advance_row();
    write_message(error_code::exit_prompt);
    // A short pause (what an empty countdown lasted on the first PCs), made
    // with the AT BIOS's wait so that no processor time is burnt; keys typed
    // before the prompt and during the pause are discarded by the flush.
    Registers wait;
    wait.set_ah(0x86);
    wait.cx = static_cast<uint16_t>(exit_pause_us >> 16);
    wait.dx = static_cast<uint16_t>(exit_pause_us & 0xFFFF);
    machine().interrupt(0x15, wait);
    (void)dos_flush_and_read_key();
    dos_direct_output(0x0D);
    dos_direct_output(0x0A);
    advance_row();
}

}  // namespace

ErrorCode critical_error_to_run_time_error(uint8_t dos_code, bool non_disk, uint16_t device_attribute,
                                           uint16_t extended_error) {
    if (extended_error == 0x20 || extended_error == 0x21) return error_code::permission_denied;
    bool device = non_disk && (device_attribute & 0x0080) == 0;
    switch (dos_code) {
    case 0x00: return error_code::permission_denied;
    case 0x01: return error_code::device_unavailable;
    case 0x09: return error_code::out_of_paper;
    case 0x0A: return error_code::device_fault;
    case 0x02: return device ? error_code::device_timeout : error_code::disk_not_ready;
    case 0x07: return device ? error_code::device_io_error : error_code::disk_media_error;
    default: return error_code::device_io_error;
    }
}

void reset_lifecycle() { lifecycle = {}; }

ErrorCode recorded_error_code() { return lifecycle.error_code; }

void reset_for_fresh_load(Machine& m, uint16_t psp) {
    attach_process(m, psp);
    reset_lifecycle();
    reset_coprocessor();
    reset_arithmetic_unit();
    reset_run_time_errors();
    reset_text_screen();
    reset_display_adapter();
    reset_keyboard();
    reset_line_editor();
    reset_conversion_dialogue();
}

namespace {

// Start-up steps 1 to 14; step 15, the dialogue, follows.
void start_up(Machine& m, uint16_t psp) {
    // 1. DOS 1 cannot run the program: end at once.
    if (dos_version().major < 2) dos1_exit();
    step_done(1);

    // 2. Keep one data segment of at most 64 KiB; give the rest back.
    uint16_t block_end = m.read_word(FarPtr{psp, psp_block_end});
    uint16_t data = data_segment();
    uint32_t paragraphs = block_end > data ? static_cast<uint32_t>(block_end - data) : 0;
    if (paragraphs > max_data_paragraphs) paragraphs = max_data_paragraphs;
    lifecycle.stack_top = image::stack_top;
    lifecycle.data_top = static_cast<uint16_t>(paragraphs * 16 - 1);
    uint16_t new_end = static_cast<uint16_t>(data + paragraphs);
    m.write_word(FarPtr{psp, psp_block_end}, new_end);
    dos_resize_block(psp, static_cast<uint16_t>(new_end - psp));
    step_done(2);

    // 3. The PSP and the environment; static data cleared.
    lifecycle.prefix_segment = psp;
    lifecycle.environment_segment = m.read_word(FarPtr{psp, psp_environment});
    reset_conversion_dialogue();
    step_done(3);

    // 4. The version, recorded.
    lifecycle.dos = dos_version();
    step_done(4);

    // 5. A divide error from here to step 8 is fatal.
    save_vector(lifecycle.start_divide, 0x00);
    point_to_handler(lifecycle.start_divide, 0x00, handler_offset::start_divide_error,
                     [](Registers&) { fatal_exit(3); });
    step_done(5);

    // 6. The arithmetic unit.
    init_arithmetic(lifecycle.environment_segment);
    lifecycle.arithmetic_started = true;
    step_done(6);

    // 7. DOS 2.10 or later.
    if (lifecycle.dos.packed() < 0x020A) raise_error(error_code::requires_dos_210);
    step_done(7);

    // 8. The run-time traps: all three vectors saved, then all three set.
    save_vector(lifecycle.divide, 0x00);
    save_vector(lifecycle.overflow_trap, 0x04);
    save_vector(lifecycle.critical, 0x24);
    point_to_handler(lifecycle.divide, 0x00, handler_offset::divide_error,
                     [](Registers&) { raise_error(error_code::division_by_zero); });
    point_to_handler(lifecycle.overflow_trap, 0x04, handler_offset::overflow_trap,
                     [](Registers&) { raise_error(error_code::overflow); });
    point_to_handler(lifecycle.critical, 0x24, handler_offset::critical_error, on_critical_error);
    step_done(8);

    // 9. The keyboard kind, the console, and the keyboard and timer vectors.
    uint8_t model = m.read_byte(FarPtr{0xF000, 0xFFFE});
    start_keyboard(model);
    start_screen();
    if (model == 0xFC) m.port_out(pic_mask_port, static_cast<uint8_t>(m.port_in(pic_mask_port) & ~irq2_cascade));
    lifecycle.keyboard_copy = {dos_get_vector(0xEF), true};
    lifecycle.timer_copy = {dos_get_vector(0xF0), true};
    dos_set_vector(0xEF, dos_get_vector(0x09));
    dos_set_vector(0xF0, dos_get_vector(0x08));
    lifecycle.timer_tick = {dos_get_vector(0x1C), true};
    step_done(9);

    // 10. Room for the string space above the stack.
    uint16_t even_top = static_cast<uint16_t>(lifecycle.data_top & ~1u);
    if (paragraphs == 0 || even_top < lifecycle.stack_top) raise_error(error_code::out_of_memory);
    lifecycle.string_space_start = lifecycle.stack_top;
    lifecycle.string_space_end = even_top;
    step_done(10);

    // 11. Redirection: standard output first, then standard input.
    ConsoleRedirection r;
    r.output_redirected = redirected(dos_device_information(1));
    r.input_redirected = redirected(dos_device_information(0));
    set_console_redirection(r);
    step_done(11);

    // 12. DOS's own Ctrl-Break checking off.
    lifecycle.saved_break = dos_get_break_checking();
    lifecycle.break_taken = true;
    dos_set_break_checking(0);
    step_done(12);

    // 13. The string space (nothing in it is used by the dialogue).
    step_done(13);

    // 14. Variables to zero once more; the unit in its start state.
    reset_conversion_dialogue();
    reset_arithmetic();
    step_done(14);
}

// What raise_error's report takes over from it: the code recorded (an error
// met while a report is written keeps the code of the report), the
// arithmetic unit in its start state while the report runs, the report.
[[noreturn]] void end_after_error(const RunTimeError& error) {
    if (!lifecycle.reporting) lifecycle.error_code = error.code;
    reset_arithmetic();
    report_error(error.code, error.location);
}

}  // namespace

void start_program(Machine& m, uint16_t psp) { start_program_with_probe(m, psp, nullptr); }

void start_program_with_probe(Machine& m, uint16_t psp, StartUpProbe probe) {
    // A fresh load: every module's static data as the image holds it.
    reset_for_fresh_load(m, psp);
    lifecycle.start_up_probe = probe;
    run_to_the_end([&] {
        start_up(m, psp);
        // 15. The dialogue. It returns after its closing entry: the normal end.
        run_conversion_dialogue();
    });
}

void end_the_program(Ending ending) {
    for (;;) {
        try {
            switch (ending.kind) {
            case Ending::Kind::Normal:
                end_program();
            case Ending::Kind::Error:
                end_after_error(ending.error);
            case Ending::Kind::Break:
                break_program();
            }
        } catch (const RunTimeError& raised) {
            // Met on the way out: the report and the end sequence each run
            // once, and what is left of them follows.
            ending = {Ending::Kind::Error, raised};
        }
    }
}

void end_program() {
    lifecycle.error_code = 0;
    finish_program(0);
}

// Break: the line editor has read the Break key and thrown a BreakRequest.
void break_program() {
    dos_flush_typeahead();
    lifecycle.error_code = error_code::break_text;
    write_message(error_code::break_text);
    finish_program(0);
}

void report_error(ErrorCode code, ErrorLocation location) {
    // An error met while the report itself is written (standard output on
    // a failing device) drops the rest of the report: the end sequence
    // goes on with the code first recorded.
    if (lifecycle.reporting) finish_program(0);
    lifecycle.reporting = true;
    write_error_report(code, location);
    finish_program(0);
}

void fatal_exit(uint8_t number) {
    write_message(error_code::fatal_heading);
    write_message(static_cast<ErrorCode>(error_code::fatal_texts + number));
    finish_program(255);
}

void finish_program(uint8_t exit_code) {
    // The sequence runs once; a failure inside it goes straight to the exit.
    if (lifecycle.finishing) dos_exit(exit_code);
    lifecycle.finishing = true;
    Machine& m = machine();

    // 1. The exit prompt after an error or Break, on the console only.
    ConsoleRedirection r = console_redirection();
    if (lifecycle.error_code != 0 && lifecycle.error_code < error_code::requires_dos_210 && !r.input_redirected &&
        !r.output_redirected)
        exit_prompt();

    // 2. The screen back as found.
    if (screen_prepared()) restore_screen();

    // 3. Keyboard and timer vectors with the timer line masked, then DOS's
    // Ctrl-Break checking.
    if (lifecycle.timer_tick.taken) {
        m.port_out(pic_mask_port, static_cast<uint8_t>(m.port_in(pic_mask_port) | irq0_timer));
        give_back(lifecycle.timer_tick, 0x1C);
        dos_set_vector(0x09, dos_get_vector(0xEF));
        give_back(lifecycle.keyboard_copy, 0xEF);
        give_back(lifecycle.timer_copy, 0xF0);
        m.port_out(pic_mask_port, static_cast<uint8_t>(m.port_in(pic_mask_port) & ~irq0_timer));
    }
    if (lifecycle.break_taken) {
        dos_set_break_checking(lifecycle.saved_break);
        lifecycle.break_taken = false;
    }

    // 4. The run-time traps.
    give_back(lifecycle.divide, 0x00);
    give_back(lifecycle.overflow_trap, 0x04);
    give_back(lifecycle.critical, 0x24);

    // 5. The arithmetic unit.
    if (lifecycle.arithmetic_started) {
        end_arithmetic();
        lifecycle.arithmetic_started = false;
    }

    // 6. The divide-error vector as found at process start.
    give_back(lifecycle.start_divide, 0x00);

    // 7. The exit.
    dos_exit(exit_code);
}
