#include "batch/batch_filter.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "batch/angle_rows.h"
#include "batch/angle_text.h"

namespace {

constexpr size_t input_block_bytes = 1 << 16;
constexpr size_t output_block_bytes = 1 << 16;
constexpr size_t error_block_bytes = 1 << 12;
// A line that fills the whole input block without its end is refused: no
// angle needs that many bytes, and the run keeps its memory bounded.
constexpr size_t longest_line_bytes = input_block_bytes;
// Room for the longest result line or message.
constexpr size_t row_room_bytes = 128;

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

struct OutBlock {
    int fd;
    size_t used = 0;
    char* bytes;
    size_t room;
};

char output_bytes[output_block_bytes];
char error_bytes[error_block_bytes];
// One more byte than a block, so the byte after the last line can always
// be written while a field converts.
uint8_t input_bytes[input_block_bytes + 1];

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

char* put_text(char* at, const char* text) {
    size_t length = std::strlen(text);
    std::memcpy(at, text, length);
    return at + length;
}

class Filter {
public:
    Filter(int input_fd, int output_fd, int error_fd)
        : input_fd_(input_fd),
          output_{output_fd, 0, output_bytes, sizeof output_bytes},
          errors_{error_fd, 0, error_bytes, sizeof error_bytes} {}

    int run();

private:
    void convert_line(uint8_t* line, size_t length, const AngleFormulaRun& formula);
    void refuse_line(ErrorCode refusal);
    bool write_out();
    void fail(const char* stream, int error);
    bool room_for_row();

    int input_fd_;
    OutBlock output_;
    OutBlock errors_;
    uint64_t line_number_ = 0;
    bool row_refused_ = false;
};

void Filter::fail(const char* stream, int error) {
    // What was converted before is out already; the message comes after it.
    write_all(errors_.fd, errors_.bytes, errors_.used);
    errors_.used = 0;
    char message[row_room_bytes + 64];
    char* at = put_text(message, "dmsconv: ");
    at = put_text(at, stream);
    at = put_text(at, ": ");
    const char* reason = std::strerror(error);
    size_t length = std::min(std::strlen(reason), size_t{60});
    std::memcpy(at, reason, length);
    at += length;
    *at++ = '\n';
    write_all(errors_.fd, message, static_cast<size_t>(at - message));
}

// Standard output first, so that a message never comes before the rows
// converted ahead of it.
bool Filter::write_out() {
    if (int error = write_all(output_.fd, output_.bytes, output_.used)) {
        output_.used = 0;
        fail("standard output", error);
        return false;
    }
    output_.used = 0;
    // A message that cannot be written is lost; the exit status still
    // tells that a row was refused.
    write_all(errors_.fd, errors_.bytes, errors_.used);
    errors_.used = 0;
    return true;
}

bool Filter::room_for_row() {
    if (output_.room - output_.used >= row_room_bytes && errors_.room - errors_.used >= row_room_bytes) return true;
    return write_out();
}

void Filter::refuse_line(ErrorCode refusal) {
    row_refused_ = true;
    output_.bytes[output_.used++] = '\n';
    char* at = errors_.bytes + errors_.used;
    at = put_text(at, "dmsconv: line ");
    at = put_decimal(at, line_number_);
    at = put_text(at, ": ");
    at = put_text(at, refusal_text(refusal));
    *at++ = '\n';
    errors_.used = static_cast<size_t>(at - errors_.bytes);
}

void Filter::convert_line(uint8_t* line, size_t length, const AngleFormulaRun& formula) {
    if (length > 0 && line[length - 1] == '\r') --length;
    AngleRow row = convert_angle_row(line, length, formula);
    switch (row.kind) {
    case AngleRow::Kind::Empty: output_.bytes[output_.used++] = '\n'; break;
    case AngleRow::Kind::Value:
        output_.used += decimal_degrees_text(row.value, output_.bytes + output_.used);
        output_.bytes[output_.used++] = '\n';
        break;
    case AngleRow::Kind::Refused: refuse_line(row.refusal); break;
    }
}

int Filter::run() {
    size_t held = 0;        // bytes in input_bytes
    bool too_long = false;  // the current line was refused as too long; its rest is dropped
    for (;;) {
        // Every whole line held, the formula straight for the block.
        size_t start = 0;
        AngleFormulaRun formula;
        while (const void* found = std::memchr(input_bytes + start, '\n', held - start)) {
            size_t end = static_cast<size_t>(static_cast<const uint8_t*>(found) - input_bytes);
            if (too_long) {
                too_long = false;
            } else {
                if (!room_for_row()) return 1;
                ++line_number_;
                convert_line(input_bytes + start, end - start, formula);
            }
            start = end + 1;
        }
        if (too_long) {
            start = held;
        } else if (held - start >= longest_line_bytes) {
            if (!room_for_row()) return 1;
            ++line_number_;
            refuse_line(error_code::redo_from_start);
            too_long = true;
            start = held;
        }
        std::memmove(input_bytes, input_bytes + start, held - start);
        held -= start;

        // Nothing more at hand: what is converted goes out before the wait.
        if ((output_.used != 0 || errors_.used != 0) && !input_at_hand(input_fd_) && !write_out()) return 1;
        ssize_t count = read(input_fd_, input_bytes + held, input_block_bytes - held);
        if (count < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait_for(input_fd_, POLLIN);
                continue;
            }
            // A closed standard input is input that has run out, as for
            // the dialogue.
            if (errno == EBADF) break;
            int error = errno;
            if (write_out()) fail("standard input", error);
            return 1;
        }
        if (count == 0) break;
        held += static_cast<size_t>(count);
    }
    // The last line, when the input ends without a line end.
    if (held > 0 && !too_long) {
        if (!room_for_row()) return 1;
        ++line_number_;
        convert_line(input_bytes, held, AngleFormulaRun{});
    }
    if (!write_out()) return 1;
    return row_refused_ ? 1 : 0;
}

// The engine as the program chooses it, with NO87 read from the process's
// environment (any value counts) and the host's own unit as the coprocessor.
void start_arithmetic() { start_arithmetic_unit(choose_engine(std::getenv("NO87") != nullptr, true)); }

}  // namespace

int run_batch_filter(int input_fd, int output_fd, int error_fd) {
    start_arithmetic();
    Filter filter(input_fd, output_fd, error_fd);
    return filter.run();
}
