// Redirected standard input, read so that a byte costs no system call of
// its own and the program never consumes more than it used: a later reader
// of the same file or pipe (the next command of a shell line) starts right
// after the last byte this program took.
//
//   regular file  blocks; what was read ahead and not used is given back by
//                 seeking back
//   pipe          looked at without consuming (tee(2) into a private pipe);
//                 the bytes used are consumed with one read once they are
//                 all used, or at the end
//   anything else one byte per read
//
// A CR LF is one line end: when the last byte used is a CR and its LF is
// there to read, the LF is taken with it, so the next reader does not
// start with an empty line (not one byte at a time: a byte read cannot be
// left in the input).
//
// A read that has to wait polls the input together with the signal wake
// descriptor, so a Break can end the wait.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pc/host.h"

class InputReader {
public:
    // Readies the program to wait (its signals handled in full) and gives
    // the descriptor that is readable when a signal event is waiting (-1:
    // none). Called before the first wait, and before a second full block
    // of a file is read: a run that reads that much is long, and its
    // signals must act at once.
    using ReadyToWait = int (*)();

    // fd: the input, as fstat found it.
    InputReader(int fd, const struct stat& found, ReadyToWait ready_to_wait);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // One byte. count 0 with error 0 is the end of the input; error EINTR
    // means a signal event woke the wait: handle it and ask again.
    HostIo read(uint8_t* byte) {
        if (next_ < filled_) {
            *byte = buffer_[next_++];
            return {1, 0};
        }
        return refill_and_read(byte);
    }

    // The next read()'s byte, if it is there without a system call.
    bool take_at_hand(uint8_t* byte) {
        if (next_ >= filled_) return false;
        *byte = buffer_[next_++];
        return true;
    }

    // Hands back what was read ahead and not used (idempotent). After it,
    // the input's position is right after the last byte read() (and the LF
    // of its CR). 0, or the errno with which the input refused to move
    // there: the next reader then starts elsewhere. Async-signal-safe when
    // the reader is not changing(): an end by a signal gives the input back
    // from its handler (a seek, or a read of the bytes used).
    int give_back();

    // A read of the input and the record of what it moved are under way: a
    // signal's handler that ends the process now would give back the wrong
    // bytes, so it leaves the end to the main flow (defer_end), which ends
    // the run once the change is done (deferred_end(), checked after each
    // read(); a read that would wait returns EINTR first).
    bool changing() const { return changing_ != 0; }
    void defer_end(int signal_number) { end_deferred_ = signal_number; }
    int deferred_end() const { return end_deferred_; }

private:
    enum class Way { File, Pipe, Bytes };
    // A block of a file, or what one look at a pipe can take (a pipe holds
    // 64 KiB unless made larger).
    static constexpr size_t block_bytes = 64 * 1024;

    HostIo refill_and_read(uint8_t* byte);
    HostIo fill_from_file();
    HostIo fill_from_pipe();
    HostIo fill_from_pipe_changing();
    int give_back_now();
    HostIo read_one(uint8_t* byte);
    // Consumes the first `count` bytes of the pipe (already looked at): 0,
    // or the errno of a read that kept failing.
    int consume(size_t count);
    // The last byte handed out was a CR.
    bool after_cr() const;
    // The input has a LF right after the buffer's bytes now (left there).
    bool lf_follows_buffer();
    // Blocks until the input is readable or a signal event waits; false
    // with errno set when the wait failed, EINTR for an event.
    bool wait_readable();

    // Around each change of what the input and the buffer hold; false at
    // its end when a signal's end waits for it.
    void begin_change() {
        changing_ = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    bool end_change() {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        changing_ = 0;
        return end_deferred_ == 0;
    }

    int fd_;
    ReadyToWait ready_to_wait_;
    volatile sig_atomic_t changing_ = 0;
    volatile sig_atomic_t end_deferred_ = 0;
    int wake_fd_ = -1;
    Way way_ = Way::Bytes;
    int look_read_ = -1, look_write_ = -1;  // the private pipe
    // Left uninitialised: only the pages that reads fill are touched.
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    size_t block_size_ = block_bytes;  // what the buffer will hold
    size_t next_ = 0;    // next byte to hand out
    size_t filled_ = 0;  // bytes in buffer_
    size_t consumed_ = 0;  // of a pipe's bytes in buffer_, those already taken out of it
    bool at_end_ = false;
};
