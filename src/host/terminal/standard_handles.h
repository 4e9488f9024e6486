// The program's handles 0 and 1, standard input and output, whose kinds do
// not change while it runs: the input read through an InputReader when it
// is not the console; the output held in the one output buffer and written
// out when that is full, before a wait and at the end.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/streams/input_reader.h"
#include "host/streams/output_buffer.h"
#include "pc/host.h"

class StandardHandles {
public:
    // Held standard output goes out once this much of it is held.
    static constexpr size_t write_out_mark = 4096;

    // Finds what descriptors 0 and 1 are, with every closed one of 0, 1
    // and 2 held open first.
    StandardHandles();
    ~StandardHandles();
    StandardHandles(const StandardHandles&) = delete;
    StandardHandles& operator=(const StandardHandles&) = delete;
    // Standard input, when it is not the console, is read from now on.
    void open_input(InputReader::ReadyToWait ready_to_wait);

    HandleKind kind(int handle) const { return kinds_[handle == 0 ? 0 : 1]; }
    // Handle 0 is the terminal: keys are the program's input.
    bool input_console() const { return kinds_[0] == HandleKind::Console; }
    bool uses_terminal() const { return input_console() || kinds_[1] == HandleKind::Console; }
    // Handle 0 is not a regular file.
    bool input_can_wait() const { return input_can_wait_; }

    // A Break for redirected input: its next read gives 03h.
    void note_break() { break_input_ = true; }
    // One read of handle 0: error EINTR when a signal event woke its wait.
    HostIo read(uint8_t* byte);
    // Handle 0's next byte, when it is there without a wait.
    bool at_hand(uint8_t* byte) { return !break_input_ && input_ && input_->take_at_hand(byte); }
    // Hands back the input read ahead and not used: 0, or its errno.
    int give_back_input();

    HeldOutput held_output();
    // The usual write, a byte of the program's output: held, nothing more.
    HostIo write(const char* bytes, size_t count) {
        if (output_error_ == 0 && output_buffer::held() + count < write_out_mark) {
            output_buffer::hold(bytes, count);
            return {count, 0};
        }
        return write_and_flush(bytes, count);
    }
    HostIo flush();
    // Writes out the held output before a wait for a key, so that a pipe or
    // a file has the prompt; a failure is told at the next write or flush.
    void write_out_before_wait();

private:
    // A write that fails at once, or fills the held output so far that it
    // goes out.
    [[gnu::noinline]] HostIo write_and_flush(const char* bytes, size_t count);
    void set_output_error(int error) {
        output_error_ = error;
        output_room_ = error == 0 ? write_out_mark : 0;
    }

    HandleKind kinds_[2] = {HandleKind::Console, HandleKind::Console};
    std::unique_ptr<InputReader> input_;  // standard input when it is not the console
    struct stat input_found_ = {};        // what fstat found it to be
    bool break_input_ = false;            // the next read of handle 0 gives 03h
    bool input_can_wait_ = true;          // handle 0 is not a regular file
    bool output_can_wait_ = true;         // a write to handle 1 may block (a pipe, a terminal)
    int output_error_ = 0;                // a write-out before a key wait failed: told at the next write or flush
    // What the DOS kernel may hold itself (HeldOutput): none while a failure
    // waits to be told.
    volatile size_t output_room_ = write_out_mark;
};
