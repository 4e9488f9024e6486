#include "host/streams/output_buffer.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "io/descriptors.h"
#include "pc/host.h"

namespace output_buffer {
namespace {

constexpr size_t output_room = 8192;

// Bytes [written, length) are still to go out. The main flow appends
// (bytes first, then the length) and writes out; an ending handler writes
// out what is left.
struct OutputState {
    std::array<char, output_room> bytes{};
    volatile sig_atomic_t length = 0, written = 0;
    volatile sig_atomic_t writing = 0;
    volatile sig_atomic_t end_deferred = 0;
};
OutputState state = {};

}  // namespace

size_t hold(const char* bytes, size_t count) {
    static_assert(std::is_same_v<sig_atomic_t, int>, "the held length is handed on as an int");
    // What the DOS kernel appends to, seen whole: the room counts from one
    // past the last byte, since a hold may fill the buffer.
    static constexpr size_t whole_room = output_room + 1;
    auto length = static_cast<size_t>(state.length);
    size_t n = count < output_room - length ? count : output_room - length;
    HeldOutput{state.bytes.data(), &state.length, &whole_room}.append(bytes, n);
    return n;
}

size_t held() { return static_cast<size_t>(state.length - state.written); }

char* bytes() { return state.bytes.data(); }

volatile sig_atomic_t* length() { return &state.length; }

int write_out() {
    int error = 0;
    for (int failures = 0; state.written < state.length;) {
        int from = state.written;
        state.writing = 1;
        ssize_t n = write_step(1, state.bytes.data() + from, static_cast<size_t>(state.length - from), failures);
        int write_error = errno;
        if (n > 0) state.written = from + static_cast<int>(n);
        state.writing = 0;
        if (state.end_deferred) return 0;
        if (n < 0) {
            error = write_error;
            break;
        }
    }
    // The length first: a handler in between sees nothing left to write.
    state.length = 0;
    state.written = 0;
    return error;
}

bool writing() { return state.writing != 0; }

void defer_end(int signal_number) { state.end_deferred = signal_number; }

int deferred_end() { return state.end_deferred; }

void write_rest(long long deadline_ms) {
    int from = state.written, to = state.length;
    if (from >= to) return;
    size_t n = write_until(1, state.bytes.data() + from, static_cast<size_t>(to - from), deadline_ms);
    state.written = from + static_cast<int>(n);
}

}  // namespace output_buffer
