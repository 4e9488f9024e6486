#include "batch/batch_filter.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "batch/angle_rows.h"
#include "batch/batch_signals.h"
#include "batch/ordered_jobs.h"
#include "batch/progress_line.h"
#include "batch/table_records.h"
#include "io/descriptors.h"

namespace {

constexpr size_t input_block_bytes = 1 << 16;
// Room for the longest line copied (a comment, a record) with its values
// beside it, as well as the block of results written at once.
constexpr size_t output_block_bytes = input_block_bytes + 17408;
constexpr size_t error_block_bytes = 1 << 12;
// A line longer than this without its line end is refused: no angle needs
// that many bytes, and the run keeps its memory bounded. A CR before the
// LF is the line end's, not the line's.
constexpr size_t longest_line_bytes = input_block_bytes - 1;
// Room for a result line's values, or a message, beside the line's own text.
constexpr size_t row_room_bytes = 640;
// "dmsconv: " (9), a name (at most 200), ":" and a line number (21), ": ",
// the row's message and its LF.
static_assert(9 + 200 + 21 + 2 + row_message_room + 1 <= row_room_bytes);
constexpr const char* too_long_text = "longer than 65,535 bytes";

// Blocks the call until `fd` is ready, for a descriptor set non-blocking
// by whoever shares it.
void wait_for(int fd, short events) {
    pollfd ready = {fd, events, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR && batch_signals::ending() == 0) {
    }
}

// True when a read would not wait, or would not wait longer than `ms`.
bool input_at_hand(int fd, int ms = 0) {
    pollfd ready = {fd, POLLIN, 0};
    int n;
    while ((n = poll(&ready, 1, ms)) < 0 && errno == EINTR && batch_signals::ending() == 0) {
    }
    return n != 0;
}

// With blocks on worker threads, how long a read may wait before the
// blocks in work go out: a pipe that its writer refills meanwhile keeps the
// workers busy, while a line typed at a terminal still gets its answer at
// once to the eye.
constexpr int jobs_wait_ms = 10;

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
    // Where a block converted on a worker thread keeps its bytes until they
    // can be written in order; nullptr: written to `fd`.
    std::string* kept = nullptr;
    size_t used = 0;
    char bytes[room];
    size_t free() const { return room - used; }
};

// The block's bytes written out (or kept), the block emptied: 0, or the
// errno of the failed write.
template <size_t room>
int empty_block(OutBlock<room>& block) {
    int error = 0;
    if (block.kept != nullptr)
        block.kept->append(block.bytes, block.used);
    else
        error = batch_signals::write_rows(block.fd, block.bytes, block.used);
    block.used = 0;
    return error;
}

// One input being read: its name for the messages and its unread lines.
struct InputBlock {
    int fd = -1;
    const char* name = "-";
    uint64_t line_number = 0;
    size_t held = 0;        // bytes in `bytes`
    bool too_long = false;  // the current line was refused as too long; its rest is dropped
    bool at_start = true;   // for a table: nothing of the input taken yet
    uint8_t bytes[input_block_bytes + 1];
};

// A UTF-8 byte order mark, which editors and spreadsheets on some systems
// put at the start of a text file: it belongs to no line of it.
constexpr uint8_t byte_order_mark[] = {0xEF, 0xBB, 0xBF};
constexpr size_t byte_order_mark_bytes = sizeof byte_order_mark;

// Whether the text starts with the byte order mark; with fewer bytes than
// it has, whether they are its start.
bool begins_with_mark(const uint8_t* text, size_t length) {
    return std::memcmp(text, byte_order_mark, std::min(length, byte_order_mark_bytes)) == 0;
}

// The block at the start of an input: nothing held, counted from line 1.
void start_input(InputBlock& input, int fd, const char* name) {
    input.fd = fd;
    input.name = name;
    input.line_number = 0;
    input.held = 0;
    input.too_long = false;
    input.at_start = true;
}

struct BlockJobs;

// For a table: its form, the columns chosen and the cell being read.
struct TableState {
    bool on = false;
    TableFormat format;
    FieldList fields;
    ColumnSet columns;             // of the input being read, its names found
    bool header_pending = false;   // the input's first record is still to come
    uint8_t cell[input_block_bytes + 1];  // a cell's text, its quotes taken off
};

// The whole run's state, one record passed to each step.
struct FilterState {
    InputBlock input;
    OutBlock<output_block_bytes> output;
    OutBlock<error_block_bytes> errors;
    bool failed = false;  // a row refused or an input unread: status 1
    bool header = true;
    std::unique_ptr<TableState> table;  // for a table (one thread)
    BlockJobs* jobs = nullptr;  // the worker threads, with -j
    ProgressLine* progress = nullptr;
    uint64_t rows = 0, bytes_read = 0;  // for the progress line
};

// The message of a stream that failed, after what was converted before.
void report_stream(FilterState& state, const char* stream, int error) {
    if (state.progress != nullptr) state.progress->before_write(true);
    batch_signals::write_rows(state.errors.fd, state.errors.bytes, state.errors.used);
    state.errors.used = 0;
    char message[row_room_bytes];
    char* at = put_text(message, "dmsconv: ");
    at = put_text(at, stream);
    at = put_text(at, ": ");
    at = put_text(at, std::strerror(error), 60);
    *at++ = '\n';
    batch_signals::write_rows(state.errors.fd, message, static_cast<size_t>(at - message));
}

// Standard output first, so that a message never comes before the rows
// converted ahead of it. False when the output cannot be written.
bool write_all_blocks(BlockJobs& jobs);
// A block that no worker has begun, converted on this thread: false when
// there is none.
bool convert_a_block(BlockJobs& jobs);

bool write_out(FilterState& state) {
    // The blocks in work on other threads come first.
    if (state.jobs != nullptr && !write_all_blocks(*state.jobs)) return false;
    if (state.progress != nullptr) state.progress->before_write(state.errors.used > 0);
    if (int error = empty_block(state.output)) {
        report_stream(state, "standard output", error);
        return false;
    }
    // A message that cannot be written is lost; the exit status still
    // tells that a row was refused.
    empty_block(state.errors);
    return true;
}

// Room for a row whose line is `length` bytes (what it may copy).
bool room_for_row(FilterState& state, size_t length = 0) {
    if (state.output.free() >= row_room_bytes + length && state.errors.free() >= row_room_bytes) return true;
    return write_out(state);
}

// "dmsconv: NAME:LINE: message" (its length at most row_room_bytes).
void put_message(FilterState& state, const char* message, size_t length) {
    state.failed = true;
    char* at = state.errors.bytes + state.errors.used;
    at = put_text(at, "dmsconv: ");
    at = put_text(at, state.input.name, 200);
    *at++ = ':';
    at = put_decimal(at, state.input.line_number);
    at = put_text(at, ": ");
    std::memcpy(at, message, length);
    at += length;
    *at++ = '\n';
    state.errors.used = static_cast<size_t>(at - state.errors.bytes);
}

// An empty output line, and the message.
void refuse_line(FilterState& state, const char* message) {
    state.output.bytes[state.output.used++] = '\n';
    put_message(state, message, std::strlen(message));
}

// The values of a row, a blank between two, written in place.
void put_values(FilterState& state, const AngleRow& row) {
    char* at = state.output.bytes + state.output.used;
    for (int n = 0; n < row.count; ++n) {
        if (n > 0) *at++ = ' ';
        at += decimal_degrees_text(row.value[n], at);
    }
    state.output.used = static_cast<size_t>(at - state.output.bytes);
}

// One line, without its LF, to its output line or refusal.
void convert_line(FilterState& state, const uint8_t* line, size_t length, const AngleFormulaRun& formula) {
    if (state.input.line_number == 1 && length >= byte_order_mark_bytes && begins_with_mark(line, length)) {
        line += byte_order_mark_bytes;
        length -= byte_order_mark_bytes;
    }
    if (length > 0 && line[length - 1] == '\r') --length;
    AngleRow row = convert_angle_row(line, length, AngleReadingRules{}, formula);
    OutBlock<output_block_bytes>& out = state.output;
    switch (row.kind) {
    case AngleRow::Kind::Empty: break;
    case AngleRow::Kind::Comment:
        std::memcpy(out.bytes + out.used, line, length);
        out.used += length;
        break;
    case AngleRow::Kind::Value:
        put_values(state, row);
        if (row.kept_from < length) {
            std::memcpy(out.bytes + out.used, line + row.kept_from, length - row.kept_from);
            out.used += length - row.kept_from;
        }
        break;
    case AngleRow::Kind::Refused: {
        char message[row_message_room];
        put_message(state, message, row_message(row, line, message));
        break;
    }
    }
    out.bytes[out.used++] = '\n';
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
            if (!room_for_row(state, end - start)) return false;
            ++input.line_number;
            ++state.rows;
            if (too_long(input.bytes + start, end - start))
                refuse_line(state, too_long_text);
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
        ++state.rows;
        refuse_line(state, too_long_text);
        input.too_long = true;
        start = input.held;
    }
    std::memmove(input.bytes, input.bytes + start, input.held - start);
    input.held -= start;
    return true;
}

// The header: copied as it is; the names of the field list found in it.
void read_header(FilterState& state, const uint8_t* record, const RecordScan& scan) {
    TableState& table = *state.table;
    table.columns = table.fields.numbered;
    for (const std::string& name : table.fields.names) {
        bool found = false;
        for (int n = 0; n < scan.cell_count && !found; ++n) {
            const TableCell& cell = scan.cells[n];
            size_t length = cell_text(record, cell, table.cell);
            if (length == name.size() && std::memcmp(table.cell, name.data(), length) == 0) {
                if (cell.column < ColumnSet::most) table.columns.chosen[cell.column] = true;
                found = true;
            }
        }
        if (!found) {
            std::string message = "no field '" + name.substr(0, 60) + "' in the header";
            put_message(state, message.data(), message.size());
        }
    }
}

// A record with its chosen cells replaced by their values (a refused
// one by nothing), every other byte as it was.
void convert_record(FilterState& state, const uint8_t* record, const RecordScan& scan, const AngleFormulaRun& formula) {
    TableState& table = *state.table;
    OutBlock<output_block_bytes>& out = state.output;
    size_t copied = 0;
    for (int n = 0; n < scan.cell_count; ++n) {
        const TableCell& cell = scan.cells[n];
        std::memcpy(out.bytes + out.used, record + copied, cell.begin - copied);
        out.used += cell.begin - copied;
        copied = cell.end;
        // A quoted cell's text without its quotes; any other is read where it is.
        const uint8_t* text = record + cell.begin;
        size_t length = cell.end - cell.begin;
        if (cell.quoted) {
            length = cell_text(record, cell, table.cell);
            text = table.cell;
        }
        AngleRow row = convert_angle_row(text, length, AngleReadingRules{false}, formula);
        if (row.kind == AngleRow::Kind::Value) {
            put_values(state, row);
        } else if (row.kind == AngleRow::Kind::Refused) {
            row.field = static_cast<int>(cell.column) + 1;
            row.field_text = {0, static_cast<uint32_t>(length)};
            char message[row_message_room];
            put_message(state, message, row_message(row, text, message));
        }
    }
    std::memcpy(out.bytes + out.used, record + copied, scan.end - copied);
    out.used += scan.end - copied;
}

// Every whole record held (and at the input's end the last one), then
// the unended rest moved to the block's start, as for lines.
bool convert_held_records(FilterState& state, bool at_end) {
    InputBlock& input = state.input;
    TableState& table = *state.table;
    static constexpr ColumnSet every = [] {
        ColumnSet all;
        all.open_from = 0;
        return all;
    }();
    size_t start = 0;
    AngleFormulaRun formula;
    RecordScan scan;
    while (start < input.held) {
        const uint8_t* record = input.bytes + start;
        size_t rest = input.held - start;
        if (input.at_start) {
            // A byte order mark goes out as it came, before the header (or
            // the first record), and is no part of its first cell.
            if (rest < byte_order_mark_bytes && !at_end && begins_with_mark(record, rest)) break;
            input.at_start = false;
            if (rest >= byte_order_mark_bytes && begins_with_mark(record, rest)) {
                if (!room_for_row(state, byte_order_mark_bytes)) return false;
                std::memcpy(state.output.bytes + state.output.used, byte_order_mark, byte_order_mark_bytes);
                state.output.used += byte_order_mark_bytes;
                start += byte_order_mark_bytes;
                continue;
            }
        }
        if (input.too_long) {
            // The rest of a refused record, to the next line end.
            const void* found = std::memchr(record, '\n', rest);
            if (found == nullptr) {
                start = input.held;
                break;
            }
            start += static_cast<size_t>(static_cast<const uint8_t*>(found) - record) + 1;
            input.too_long = false;
            continue;
        }
        scan_record(record, rest, at_end, table.format, table.header_pending ? every : table.columns, scan);
        bool whole = scan.complete && !too_long(record, scan.end - (record[scan.end - 1] == '\n' ? 1 : 0));
        if (!whole) {
            if (!scan.complete && !too_long(record, rest)) break;  // the rest is still to come
            if (!room_for_row(state)) return false;
            ++input.line_number;
            ++state.rows;
            refuse_line(state, too_long_text);
            if (scan.complete) {
                start += scan.end;
                input.line_number += scan.line_ends > 0 ? scan.line_ends - 1 : 0;
            } else {
                input.too_long = true;
            }
            continue;
        }
        // A cell's values take at most two texts' room more than the cell.
        static_assert(input_block_bytes + 1 + RecordScan::most_cells * 2 * angle_text_room + row_room_bytes <=
                      output_block_bytes);
        if (!room_for_row(state, scan.end + static_cast<size_t>(scan.cell_count) * angle_text_room * 2)) return false;
        ++input.line_number;
        ++state.rows;
        if (table.header_pending) {
            read_header(state, record, scan);
            std::memcpy(state.output.bytes + state.output.used, record, scan.end);
            state.output.used += scan.end;
            table.header_pending = false;
        } else {
            convert_record(state, record, scan, formula);
        }
        input.line_number += scan.line_ends > 0 ? scan.line_ends - 1 : 0;
        start += scan.end;
    }
    std::memmove(input.bytes, input.bytes + start, input.held - start);
    input.held -= start;
    return true;
}

enum class ReadOutcome {
    More,
    End,
    Failed,
    Signalled,  // the run is to end by a signal: no more reads
};

// The next bytes of the input after those held. Before a read that may
// wait, what is converted goes out.
ReadOutcome read_more(FilterState& state) {
    InputBlock& input = state.input;
    for (;;) {
        if (batch_signals::ending() != 0) return ReadOutcome::Signalled;
        if (state.jobs != nullptr) {
            // A block is converted here while the input is not at hand:
            // this thread is one of those the run was given.
            while (!input_at_hand(input.fd) && convert_a_block(*state.jobs)) {
            }
            if (!input_at_hand(input.fd, jobs_wait_ms) && !write_out(state)) return ReadOutcome::Failed;
        } else if ((state.output.used != 0 || state.errors.used != 0) && !input_at_hand(input.fd) && !write_out(state)) {
            return ReadOutcome::Failed;
        }
        ssize_t count = read(input.fd, input.bytes + input.held, sizeof input.bytes - input.held);
        if (count > 0) {
            input.held += static_cast<size_t>(count);
            state.bytes_read += static_cast<uint64_t>(count);
            if (state.progress != nullptr) state.progress->update(state.rows, state.bytes_read);
            return ReadOutcome::More;
        }
        if (count == 0) return ReadOutcome::End;
        if (errno == EINTR) continue;  // a signal's end is seen at the loop's top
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

// The input's end when a signal ends the run: the whole lines held are
// converted (or sent to the workers) already; the start of a line after
// them is not a row (it may be a number cut short), and a file gets it
// back for its next reader.
bool end_input_by_signal(FilterState& state) {
    InputBlock& input = state.input;
    if (input.held > 0 && !input.too_long) (void)lseek(input.fd, -static_cast<off_t>(input.held), SEEK_CUR);
    input.held = 0;
    return true;
}

// One input from its first line to its last. False when the output cannot
// be written, which ends the run.
bool filter_input_in_jobs(FilterState& state, int fd, const char* name);

bool filter_input(FilterState& state, int fd, const char* name) {
    if (state.jobs != nullptr) return filter_input_in_jobs(state, fd, name);
    InputBlock& input = state.input;
    start_input(input, fd, name);
    if (state.table) {
        state.table->header_pending = state.header;
        state.table->columns = state.table->fields.numbered;
    }
    for (;;) {
        bool held = state.table ? convert_held_records(state, false) : convert_held_lines(state);
        if (!held) return false;
        ReadOutcome outcome = read_more(state);
        if (outcome == ReadOutcome::Failed) return false;
        if (outcome == ReadOutcome::Signalled) return end_input_by_signal(state);
        if (outcome == ReadOutcome::End) break;
    }
    if (state.table) return convert_held_records(state, true);
    // The last line, when the input ends without a line end.
    if (input.held > 0 && !input.too_long) {
        if (!room_for_row(state, input.held)) return false;
        ++input.line_number;
        ++state.rows;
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

// --- blocks of lines on worker threads (-j) -----------------------------------
//
// The reading thread cuts the input into blocks of whole lines, as the one
// thread reads it, and counts their lines; each block converts on a worker
// thread with the same steps as on the one thread, its output and messages
// kept; the reading thread writes them in the order of the blocks. So the
// output and the messages are byte for byte the one thread's.
//
// -j N is N threads converting: the reading thread and N - 1 workers. The
// reading thread converts a block itself whenever it would otherwise wait
// (for the oldest block to be done, or for its input), so the reads and
// writes take a share of one processor, not a processor shared with a
// worker as an N + 1st thread would.

// One block of lines and what it gives.
struct BlockJob {
    FilterState state;  // its input: whole lines, named and numbered from the line before the first
    std::string output, errors;
    bool too_long_line = false;  // instead of lines: the refusal of one line too long for a block
    bool ends_input = false;     // the input's last line may have no line end
};

struct BlockJobs {
    OrderedJobs<BlockJob> ring;
    FilterState* reader;
    bool written = true;  // false once the output could not be written
    // Four blocks a thread and four more: enough to keep the workers busy
    // while the reading thread converts one or waits for its turn on a busy
    // machine.
    BlockJobs(unsigned threads, FilterState* reading_state, EngineKind engine)
        : ring(threads, 4 * size_t{threads} + 4, convert_block,
               [engine] { start_arithmetic_unit(engine); }),
          reader(reading_state) {}

    static void convert_block(BlockJob& job) {
        FilterState& state = job.state;
        job.output.clear();
        job.errors.clear();
        state.output.used = 0;
        state.errors.used = 0;
        state.failed = false;
        uint64_t first = state.input.line_number;
        state.output.kept = &job.output;
        state.errors.kept = &job.errors;
        if (job.too_long_line) {
            ++state.input.line_number;
            refuse_line(state, too_long_text);
        } else {
            convert_held_lines(state);
            if (job.ends_input && state.input.held > 0 && !state.input.too_long) {
                ++state.input.line_number;
                convert_line(state, state.input.bytes, state.input.held, AngleFormulaRun{});
            }
        }
        // What the blocks hold now stays there for take (a block's output
        // mostly fits whole: no copy).
        state.rows = state.input.line_number - first;
    }

    // What a converted block gave, in its order: the bytes kept as the
    // block filled, then those still in the block. 0, or the errno of the
    // failed write.
    template <size_t room>
    static int write_kept(int fd, const std::string& kept, const OutBlock<room>& rest) {
        if (int error = batch_signals::write_rows(fd, kept.data(), kept.size())) return error;
        return batch_signals::write_rows(fd, rest.bytes, rest.used);
    }

    // A converted block written out, after those before it.
    void take(BlockJob& job) {
        reader->failed = reader->failed || job.state.failed;
        if (!written) return;
        bool messages = !job.errors.empty() || job.state.errors.used > 0;
        if (reader->progress != nullptr) reader->progress->before_write(messages);
        if (int error = write_kept(reader->output.fd, job.output, job.state.output)) {
            written = false;
            report_stream(*reader, "standard output", error);
            return;
        }
        write_kept(reader->errors.fd, job.errors, job.state.errors);
        reader->rows += job.state.rows;
        if (reader->progress != nullptr) reader->progress->update(reader->rows, reader->bytes_read);
    }
    bool write_all_blocks() {
        ring.drain([this](BlockJob& job) { take(job); });
        return written;
    }

    // A block to fill, named and numbered as the input read now.
    BlockJob& next_block(const InputBlock& input) {
        BlockJob& job = ring.free_slot([this](BlockJob& done) { take(done); });
        job.state.input.name = input.name;
        job.state.input.line_number = input.line_number;
        job.state.input.held = 0;
        job.state.input.too_long = false;
        job.too_long_line = false;
        job.ends_input = false;
        return job;
    }
};

bool write_all_blocks(BlockJobs& jobs) { return jobs.write_all_blocks(); }
bool convert_a_block(BlockJobs& jobs) { return jobs.ring.help(); }

// The reading thread counts every block's lines: in 32 byte-wide counters
// a run of at most 255 rounds (so that none overflows), a form the
// compilers turn into a few vector steps a round, about seven times
// faster than a sum over the bytes one by one.
size_t count_line_ends(const uint8_t* bytes, size_t count) {
    constexpr size_t width = 32, rounds = 255;
    size_t lines = 0;
    while (count > 0) {
        size_t run = std::min(count, width * rounds);
        uint8_t lane[width] = {};
        size_t n = 0;
        for (; n + width <= run; n += width)
            for (size_t k = 0; k < width; ++k) lane[k] = static_cast<uint8_t>(lane[k] + (bytes[n + k] == '\n'));
        for (size_t k = 0; k < width; ++k) lines += lane[k];
        for (; n < run; ++n) lines += bytes[n] == '\n';
        bytes += run;
        count -= run;
    }
    return lines;
}

// The reader's held whole lines to a block; then, as convert_held_lines
// does, a rest too long for any line refused (its bytes dropped up to the
// line's end) and the unended rest moved to the start.
bool submit_held_lines(FilterState& reader, BlockJobs& jobs) {
    InputBlock& input = reader.input;
    size_t start = 0;
    if (input.too_long) {
        const void* found = std::memchr(input.bytes, '\n', input.held);
        if (found == nullptr) {
            input.held = 0;
            return jobs.written;
        }
        input.too_long = false;
        start = static_cast<size_t>(static_cast<const uint8_t*>(found) - input.bytes) + 1;
    }
    if (const void* found = memrchr(input.bytes + start, '\n', input.held - start)) {
        size_t end = static_cast<size_t>(static_cast<const uint8_t*>(found) - input.bytes) + 1;
        BlockJob& job = jobs.next_block(input);
        std::memcpy(job.state.input.bytes, input.bytes + start, end - start);
        job.state.input.held = end - start;
        input.line_number += count_line_ends(input.bytes + start, end - start);
        jobs.ring.submit();
        start = end;
    }
    if (too_long(input.bytes + start, input.held - start)) {
        BlockJob& job = jobs.next_block(input);
        job.too_long_line = true;
        jobs.ring.submit();
        ++input.line_number;
        input.too_long = true;
        start = input.held;
    }
    std::memmove(input.bytes, input.bytes + start, input.held - start);
    input.held -= start;
    return jobs.written;
}

// Room for this much in a pipe that the input is: its writer then runs
// ahead of the reads (on a busy machine it may wait long for its turn)
// instead of taking turns with them block by block.
constexpr int jobs_pipe_bytes = 1 << 20;

bool filter_input_in_jobs(FilterState& reader, int fd, const char* name) {
    BlockJobs& jobs = *reader.jobs;
    // The kernel's limit may be lower: the pipe then stays as it is.
    fcntl(fd, F_SETPIPE_SZ, jobs_pipe_bytes);
    InputBlock& input = reader.input;
    start_input(input, fd, name);
    for (;;) {
        // A block is sent once (nearly) full, or when the input has nothing
        // more at hand (then the blocks in work go out before the wait).
        constexpr size_t nearly = 4096;
        if ((input.held + nearly > sizeof input.bytes || !input_at_hand(fd)) && !submit_held_lines(reader, jobs))
            return false;
        ReadOutcome outcome = read_more(reader);
        if (outcome == ReadOutcome::Failed) return false;
        if (outcome == ReadOutcome::Signalled) {
            if (!submit_held_lines(reader, jobs)) return false;
            return end_input_by_signal(reader);
        }
        if (outcome == ReadOutcome::End) break;
    }
    if (!submit_held_lines(reader, jobs)) return false;
    // The last line, when the input ends without a line end.
    if (input.held > 0 && !input.too_long) {
        BlockJob& job = jobs.next_block(input);
        std::memcpy(job.state.input.bytes, input.bytes, input.held);
        job.state.input.held = input.held;
        job.ends_input = true;
        jobs.ring.submit();
        input.held = 0;
    }
    return jobs.written;
}

// The processors this process may run on (at least 1).
unsigned usable_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

// The engine as the program chooses it, with NO87 read from the process's
// environment (any value counts) and the host's own unit as the coprocessor.
void start_arithmetic() { start_arithmetic_unit(choose_engine(std::getenv("NO87") != nullptr, true)); }

}  // namespace

int run_batch_filter(const BatchOptions& options, int input_fd, int output_fd, int error_fd) {
    batch_signals::install();
    start_arithmetic();
    FilterState state;
    state.output.fd = output_fd;
    state.errors.fd = error_fd;
    ProgressLine progress(error_fd, output_fd, options.progress,
                          options.progress == BatchOptions::Progress::hidden ? 0 : inputs_size(options, input_fd));
    state.progress = &progress;
    if (options.table != TableKind::Lines) {
        // A table's records may hold line ends: it is read on this thread.
        state.table = std::make_unique<TableState>();
        TableState& table = *state.table;
        table.format.delimiter = static_cast<uint8_t>(options.delimiter);
        table.format.quoting = options.table == TableKind::Csv;
        parse_field_list(options.fields, table.fields);  // read once already by the command line
    }
    state.header = options.header;
    unsigned threads = options.jobs == 0 ? usable_processors() : options.jobs;
    if (state.table) threads = 1;
    std::unique_ptr<BlockJobs> jobs;
    if (threads > 1) {
        batch_signals::HeldFromWorkers held;  // only this thread takes them
        jobs = std::make_unique<BlockJobs>(threads, &state, engine_in_use());
        state.jobs = jobs.get();
    }
    bool written = true;
    if (options.files.empty()) written = filter_input(state, input_fd, "-");
    for (size_t n = 0; n < options.files.size() && written && batch_signals::ending() == 0; ++n) {
        const std::string& file = options.files[n];
        written = file == "-" ? filter_input(state, input_fd, "-") : filter_file(state, file.c_str());
    }
    if (!written || !write_out(state)) return 1;
    if (batch_signals::ending() != 0) batch_signals::end_by_signal();
    return state.failed ? 1 : 0;
}
