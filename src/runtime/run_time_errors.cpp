#include "runtime/run_time_errors.h"

#include "runtime/process.h"

namespace {

struct ErrorState {
    ErrorIntercept intercept = nullptr;
    uint16_t call_site = 0;
};
// Each thread's own: an intercept set while one thread converts catches
// only that thread's errors.
[[gnu::tls_model("initial-exec")]] thread_local ErrorState errors = {};

}  // namespace

void reset_run_time_errors() { errors = {}; }

void set_error_intercept(ErrorIntercept intercept) { errors.intercept = intercept; }
void clear_error_intercept() { errors.intercept = nullptr; }
ErrorIntercept error_intercept() { return errors.intercept; }
void throw_intercepted_error(ErrorCode code) { throw InterceptedError{code}; }
void note_call_site(uint16_t offset) { errors.call_site = offset; }

ErrorLocation current_error_location() { return {code_segment(), errors.call_site}; }

void raise_error(ErrorCode code) {
    if (errors.intercept != nullptr) {
        ErrorIntercept intercept = errors.intercept;
        intercept(code);
        // An intercept that returns is a fault of its own; the error is
        // then reported as usual.
    }
    throw RunTimeError{code, current_error_location()};
}
