// Run-time errors: the one way any part of the program signals a failure.
// A raised error ends the program: it unwinds to start-up, which writes the
// report and runs the end sequence.
#pragma once

#include <cstdint>
#include <optional>

using ErrorCode = uint16_t;

namespace error_code {
constexpr ErrorCode illegal_function_call = 5;
constexpr ErrorCode overflow = 6;
constexpr ErrorCode division_by_zero = 11;
constexpr ErrorCode type_mismatch = 13;
constexpr ErrorCode device_timeout = 24;
constexpr ErrorCode device_fault = 25;
constexpr ErrorCode out_of_paper = 27;
constexpr ErrorCode device_io_error = 57;
constexpr ErrorCode input_past_end = 62;
constexpr ErrorCode device_unavailable = 68;
constexpr ErrorCode permission_denied = 70;
constexpr ErrorCode disk_not_ready = 71;
constexpr ErrorCode disk_media_error = 72;
constexpr ErrorCode unprintable = 0xFF;
constexpr ErrorCode redo_from_start = 0x8000;
constexpr ErrorCode exit_prompt = 0x8007;
constexpr ErrorCode in_text = 0x8008;
constexpr ErrorCode module_text = 0x800B;
constexpr ErrorCode at_address_text = 0x800C;
constexpr ErrorCode break_text = 0x800D;
constexpr ErrorCode requires_dos_210 = 0x9800;
constexpr ErrorCode out_of_memory = 0x9802;
constexpr ErrorCode fatal_heading = 0x9AFF;
constexpr ErrorCode fatal_texts = 0x9A00;
}  // namespace error_code

// A point in the dialogue's code: the paragraph it is loaded at and the
// offset from the start of its module header.
struct ErrorLocation {
    uint16_t segment = 0;
    uint16_t offset = 0;
};

// What raise_error throws: the error and where the dialogue was when it was
// raised. Start-up catches it and reports it.
struct RunTimeError {
    ErrorCode code = 0;
    ErrorLocation location = {};
};

// What the line editor throws when it reads the Break key (the cursor already
// at the end of the line): start-up catches it and ends the program with
// "*Break*".
struct BreakRequest {};

// Signals an error. With an intercept set, the intercept gets the code (and
// does not return); otherwise a RunTimeError is thrown.
[[noreturn]] void raise_error(ErrorCode code);

// Numeric entry sets this while it converts one field. It must not return.
// Each thread has its own: it gets the errors raised on that thread.
using ErrorIntercept = void (*)(ErrorCode code);
void set_error_intercept(ErrorIntercept intercept);
void clear_error_intercept();
ErrorIntercept error_intercept();

// The intercept set for one scope: the one before it back when the scope
// ends, also by an exception thrown by the intercept itself.
class ScopedErrorIntercept {
public:
    explicit ScopedErrorIntercept(ErrorIntercept intercept) : outer_(error_intercept()) {
        set_error_intercept(intercept);
    }
    ~ScopedErrorIntercept() { set_error_intercept(outer_); }
    ScopedErrorIntercept(const ScopedErrorIntercept&) = delete;
    ScopedErrorIntercept& operator=(const ScopedErrorIntercept&) = delete;

private:
    ErrorIntercept outer_;
};

// What the intercept of refusal_of throws to bring a raised error back.
struct InterceptedError {
    ErrorCode code;
};
[[noreturn]] void throw_intercepted_error(ErrorCode code);

// Runs `work` with an intercept set, for the conversions whose errors refuse
// the input instead of ending the program (an entry's field, a batch row):
// the error `work` raised, or nothing when it ran to its end. The intercept
// is cleared before this returns, whichever way `work` ends.
template <typename Work>
std::optional<ErrorCode> refusal_of(Work&& work) {
    ScopedErrorIntercept intercepted(&throw_intercepted_error);
    try {
        work();
        return std::nullopt;
    } catch (const InterceptedError& error) {
        return error.code;
    }
}

// The dialogue names the point in its code that follows each call of a
// run-time operation; an error report shows it as the error's location.
void note_call_site(uint16_t offset);
ErrorLocation current_error_location();

// Forgets everything, as a fresh load of the program does.
void reset_run_time_errors();
