// A first form of the error report: the text, the module and the address.
#include "lifecycle/run_time_errors.h"

#include <cstdio>
#include <string>

#include "console/text_screen.h"
#include "lifecycle/arithmetic.h"
#include "lifecycle/dos_services.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/process.h"

namespace {

struct ErrorState {
    ErrorIntercept intercept = nullptr;
    uint16_t call_site = 0;
};
ErrorState errors = {};

const char* text_of(ErrorCode code) {
    switch (code) {
    case error_code::illegal_function_call: return "Illegal function call";
    case error_code::overflow: return "Overflow";
    case error_code::division_by_zero: return "Division by zero";
    case error_code::type_mismatch: return "Type mismatch";
    case error_code::input_past_end: return "Input past end of file";
    default: return "Unprintable error";
    }
}

void write_through_dos(const std::string& text) {
    for (char c : text) {
        dos_direct_output(static_cast<uint8_t>(c));
        if (c == '\n') advance_row();
    }
}

}  // namespace

void set_error_intercept(ErrorIntercept intercept) { errors.intercept = intercept; }
void clear_error_intercept() { errors.intercept = nullptr; }
void note_call_site(uint16_t offset) { errors.call_site = offset; }

void raise_error(ErrorCode code) {
    if (errors.intercept != nullptr) {
        errors.intercept(code);
    }
    record_error_code(code);
    reset_arithmetic();
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", code_segment(), errors.call_site);
    write_through_dos(std::string("\r\n") + text_of(code) + " in module DMSCONV1 at address " + address + "\r\n");
    finish_program(0);
}
