#include "batch/batch_filter.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "batch/angle_rows.h"

namespace {

constexpr size_t input_block_bytes = 1 << 16;
constexpr size_t output_block_bytes = 1 << 16;
constexpr size_t error_block_bytes = 1 << 12;
// A line longer than this without its line end is refused: no angle needs
// that many bytes, and the run keeps its memory bounded. A CR before the
// LF is the line end's, not the line's.
constexpr size_t longest_line_bytes = input_block_bytes - 1;
// Room for the longest result line or message.
constexpr size_t row_room_bytes = 512;

// Blocks the call until `fd` is ready, for a descriptor set non-blocking
// by whoever shares it.
void wait_for(int fd, short events) {
    pollfd ready = {fd, events, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
}

// 0, or the errno of the failed write.
int write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait_for(fd, POLLOUT);
                continue;
            }
            return errno;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return 0;
}

// True when a read would not wait.
bool input_at_hand(int fd) {
    pollfd ready = {fd, POLLIN, 0};
    int n;
    while ((n = poll(&ready, 1, 0)) < 0 && errno == EINTR) {
    }
    return n != 0;
}

char* put_decimal(char* at, uint64_t n) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0) *at++ = digits[--count];
    return at;
}

// At most `most` bytes of `text`.
char* put_text(char* at, const char* text, size_t most = 200) {
    size_t length = std::min(std::strlen(text), most);
    std::memcpy(at, text, length);
    return at + length;
}

template <size_t room>
struct OutBlock {
    int fd = -1;
    size_t used = 0;
    char bytes[room];
    size_t free() const { return room - used; }
};

// One input being read: its name for the messages and its unread lines.
struct InputBlock {
    int fd = -1;
    const char* name = "-";
    uint64_t line_number = 0;
    size_t held = 0;        // bytes in `bytes`
    bool too_long = false;  // the current line was refused as too long; its rest is dropped
    uint8_t bytes[input_block_bytes + 1];
};

// The whole run's state, one record passed to each step.
struct FilterState {
    InputBlock input;
    OutBlock<output_block_bytes> output;
    OutBlock<error_block_bytes> errors;
    bool failed = false;  // a row refused or an input unread: status 1
};

// The message of a stream that failed, after what was converted before.
void report_stream(FilterState& state, const char* stream, int error) {
    write_all(state.errors.fd, state.errors.bytes, state.errors.used);
    state.errors.used = 0;
    char message[row_room_bytes];
    char* at = put_text(message, "dmsconv: ");
    at = put_text(at, stream);
    at = put_text(at, ": ");
    at = put_text(at, std::strerror(error), 60);
    *at++ = '\n';
    write_all(state.errors.fd, message, static_cast<size_t>(at - message));
}

// Standard output first, so that a message never comes before the rows
// converted ahead of it. False when the output cannot be written.
bool write_out(FilterState& state) {
    if (int error = write_all(state.output.fd, state.output.bytes, state.output.used)) {
        state.output.used = 0;
        report_stream(state, "standard output", error);
        return false;
    }
    state.output.used = 0;
    // A message that cannot be written is lost; the exit status still
    // tells that a row was refused.
    write_all(state.errors.fd, state.errors.bytes, state.errors.used);
    state.errors.used = 0;
    return true;
}

bool room_for_row(FilterState& state) {
    if (state.output.free() >= row_room_bytes && state.errors.free() >= row_room_bytes) return true;
    return write_out(state);
}

// An empty output line, and "dmsconv: NAME:LINE: message".
void refuse_line(FilterState& state, const char* message) {
    state.failed = true;
    state.output.bytes[state.output.used++] = '\n';
    char* at = state.errors.bytes + state.errors.used;
    at = put_text(at, "dmsconv: ");
    at = put_text(at, state.input.name);
    *at++ = ':';
    at = put_decimal(at, state.input.line_number);
    at = put_text(at, ": ");
    at = put_text(at, message);
    *at++ = '\n';
    state.errors.used = static_cast<size_t>(at - state.errors.bytes);
}

// One line, without its LF, to its output line or refusal.
void convert_line(FilterState& state, const uint8_t* line, size_t length, const AngleFormulaRun& formula) {
    if (length > 0 && line[length - 1] == '\r') --length;
    AngleRow row = convert_angle_row(line, length, formula);
    switch (row.kind) {
    case AngleRow::Kind::Empty: state.output.bytes[state.output.used++] = '\n'; break;
    case AngleRow::Kind::Value:
        state.output.used += decimal_degrees_text(row.value, state.output.bytes + state.output.used);
        state.output.bytes[state.output.used++] = '\n';
        break;
    case AngleRow::Kind::Refused: refuse_line(state, refusal_text(row.refusal)); break;
    }
}

// Whether a line, or the start of one, is past the longest line: the same
// however the reads cut the input.
bool too_long(const uint8_t* line, size_t length) {
    if (length > 0 && line[length - 1] == '\r') --length;
    return length > longest_line_bytes;
}

// Every whole line held, then the unended rest moved to the block's start;
// a rest too long for any line is refused and its bytes dropped up to the
// line's end. False when the output cannot be written.
bool convert_held_lines(FilterState& state) {
    InputBlock& input = state.input;
    size_t start = 0;
    AngleFormulaRun formula;  // the formula straight for the block
    while (const void* found = std::memchr(input.bytes + start, '\n', input.held - start)) {
        size_t end = static_cast<size_t>(static_cast<const uint8_t*>(found) - input.bytes);
        if (input.too_long) {
            input.too_long = false;
        } else {
            if (!room_for_row(state)) return false;
            ++input.line_number;
            if (too_long(input.bytes + start, end - start))
                refuse_line(state, refusal_text(error_code::redo_from_start));
            else
                convert_line(state, input.bytes + start, end - start, formula);
        }
        start = end + 1;
    }
    if (input.too_long) {
        start = input.held;
    } else if (too_long(input.bytes + start, input.held - start)) {
        if (!room_for_row(state)) return false;
        ++input.line_number;
        refuse_line(state, refusal_text(error_code::redo_from_start));
        input.too_long = true;
        start = input.held;
    }
    std::memmove(input.bytes, input.bytes + start, input.held - start);
    input.held -= start;
    return true;
}

enum class ReadOutcome { More, End, Failed };

// The next bytes of the input after those held. Before a read that may
// wait, what is converted goes out.
ReadOutcome read_more(FilterState& state) {
    InputBlock& input = state.input;
    for (;;) {
        if ((state.output.used != 0 || state.errors.used != 0) && !input_at_hand(input.fd) && !write_out(state))
            return ReadOutcome::Failed;
        ssize_t count = read(input.fd, input.bytes + input.held, sizeof input.bytes - input.held);
        if (count > 0) {
            input.held += static_cast<size_t>(count);
            return ReadOutcome::More;
        }
        if (count == 0) return ReadOutcome::End;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait_for(input.fd, POLLIN);
            continue;
        }
        // A closed standard input is input that has run out, as for the
        // dialogue; one open for writing only is a fault.
        if (errno == EBADF && fcntl(input.fd, F_GETFD) < 0) return ReadOutcome::End;
        int error = errno;
        if (!write_out(state)) return ReadOutcome::Failed;
        report_stream(state, std::strcmp(input.name, "-") == 0 ? "standard input" : input.name, error);
        state.failed = true;
        return ReadOutcome::End;
    }
}

// One input from its first line to its last. False when the output cannot
// be written, which ends the run.
bool filter_input(FilterState& state, int fd, const char* name) {
    InputBlock& input = state.input;
    input.fd = fd;
    input.name = name;
    input.line_number = 0;
    input.held = 0;
    input.too_long = false;
    for (;;) {
        if (!convert_held_lines(state)) return false;
        ReadOutcome outcome = read_more(state);
        if (outcome == ReadOutcome::Failed) return false;
        if (outcome == ReadOutcome::End) break;
    }
    // The last line, when the input ends without a line end.
    if (input.held > 0 && !input.too_long) {
        if (!room_for_row(state)) return false;
        ++input.line_number;
        convert_line(state, input.bytes, input.held, AngleFormulaRun{});
    }
    return true;
}

// A named input: opened, filtered, closed; one that cannot be opened gets
// a message and the run goes on.
bool filter_file(FilterState& state, const char* name) {
    int fd;
    while ((fd = open(name, O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (fd < 0) {
        int error = errno;
        if (!write_out(state)) return false;
        report_stream(state, name, error);
        state.failed = true;
        return true;
    }
    bool written = filter_input(state, fd, name);
    close(fd);
    return written;
}

// The engine as the program chooses it, with NO87 read from the process's
// environment (any value counts) and the host's own unit as the coprocessor.
void start_arithmetic() { start_arithmetic_unit(choose_engine(std::getenv("NO87") != nullptr, true)); }

}  // namespace

int run_batch_filter(const BatchOptions& options, int input_fd, int output_fd, int error_fd) {
    start_arithmetic();
    FilterState state;
    state.output.fd = output_fd;
    state.errors.fd = error_fd;
    bool written = true;
    if (options.files.empty()) written = filter_input(state, input_fd, "-");
    for (size_t n = 0; n < options.files.size() && written; ++n) {
        const std::string& file = options.files[n];
        written = file == "-" ? filter_input(state, input_fd, "-") : filter_file(state, file.c_str());
    }
    if (!written || !write_out(state)) return 1;
    return state.failed ? 1 : 0;
}
