#include "lifecycle/run_time_errors.h"

#include "console/text_screen.h"
#include "arithmetic/arithmetic.h"
#include "lifecycle/dos_services.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/message_table.h"
#include "lifecycle/process.h"

namespace {

// The dialogue's module name, as its module header carries it (8 bytes,
// all significant).
constexpr char module_name[8] = {'D', 'M', 'S', 'C', 'O', 'N', 'V', '1'};

struct ErrorState {
    ErrorIntercept intercept = nullptr;
    uint16_t call_site = 0;
    bool reporting = false;  // a report is being written
};
ErrorState errors = {};

// One byte through DOS; after a CR LF pair the console's cursor record
// follows what DOS wrote.
struct ConsoleWriter {
    bool after_cr = false;
    void put(uint8_t byte) {
        dos_direct_output(byte);
        if (byte == 0x0A && after_cr) advance_row();
        after_cr = byte == 0x0D;
    }
};

void write_bytes(ConsoleWriter& out, const uint8_t* text) {
    for (; *text != 0; ++text) out.put(*text);
}

void write_message_to(ConsoleWriter& out, ErrorCode key) {
    if ((key >> 8) == 0) key = static_cast<ErrorCode>(0x1000 + key);
    const uint8_t* text = find_message(key);
    if (text == nullptr) text = find_message(0x1000 + error_code::unprintable);
    write_bytes(out, text);
}

void write_hex4(ConsoleWriter& out, uint16_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out.put(static_cast<uint8_t>(digits[(value >> shift) & 0xF]));
}

}  // namespace

void reset_run_time_errors() { errors = {}; }

void set_error_intercept(ErrorIntercept intercept) { errors.intercept = intercept; }
void clear_error_intercept() { errors.intercept = nullptr; }
void note_call_site(uint16_t offset) { errors.call_site = offset; }

ErrorLocation current_error_location() { return {code_segment(), errors.call_site}; }

void write_message(ErrorCode key) {
    ConsoleWriter out;
    write_message_to(out, key);
}

void raise_error(ErrorCode code) {
    if (errors.intercept != nullptr) {
        ErrorIntercept intercept = errors.intercept;
        intercept(code);
        // An intercept that returns is a fault of its own; the error is
        // then reported as usual.
    }
    ErrorLocation location = current_error_location();
    // An error met while a report is written keeps the code of the report.
    if (!errors.reporting) record_error_code(code);
    reset_arithmetic();
    report_error(code, location);
}

void report_error(ErrorCode code, ErrorLocation location) {
    // An error met while the report itself is written (standard output on
    // a failing device) drops the rest of the report: the end sequence
    // goes on with the code first recorded.
    if (errors.reporting) finish_program(0);
    errors.reporting = true;
    ConsoleWriter out;
    out.put(0x0D);
    out.put(0x0A);
    write_message_to(out, code);
    if (code < error_code::requires_dos_210) {
        if (code < 0x9400) write_message_to(out, error_code::in_text);
        write_message_to(out, error_code::module_text);
        for (char c : module_name) out.put(static_cast<uint8_t>(c));
        write_message_to(out, error_code::at_address_text);
        write_hex4(out, location.segment);
        out.put(':');
        write_hex4(out, location.offset);
    }
    out.put(0x0D);
    out.put(0x0A);
    finish_program(0);
}
