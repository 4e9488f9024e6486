#include "host/streams/input_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/descriptors.h"

InputReader::InputReader(int fd, const struct stat& st, ReadyToWait ready_to_wait)
    : fd_(fd), ready_to_wait_(ready_to_wait) {
    if (S_ISREG(st.st_mode)) {
        way_ = Way::File;
        // A small file needs no large block (and no heap to grow for it):
        // one with room to spare, so the whole file never fills it.
        if (st.st_size < static_cast<off_t>(block_bytes))
            block_size_ = std::max<size_t>(static_cast<size_t>(st.st_size) + 1, 64);
    } else if (S_ISFIFO(st.st_mode)) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
        look_read_ = ends[0];
        look_write_ = ends[1];
        way_ = Way::Pipe;
    }
}

InputReader::~InputReader() {
    give_back();
    if (look_read_ >= 0) close(look_read_);
    if (look_write_ >= 0) close(look_write_);
}

HostIo InputReader::refill_and_read(uint8_t* byte) {
    if (at_end_) return {0, 0};
    if (!buffer_ && way_ != Way::Bytes) {
        // Made at the first read, after everything the start-up keeps.
        buffer_.reset(new uint8_t[block_size_]);
        capacity_ = block_size_;
    }
    HostIo io;
    switch (way_) {
    case Way::File:
        io = fill_from_file();
        break;
    case Way::Pipe:
        io = fill_from_pipe();
        break;
    case Way::Bytes:
        return read_one(byte);
    }
    if (io.error != 0) return io;
    if (way_ == Way::Bytes) return read_one(byte);  // the pipe refused to be looked at
    if (filled_ == 0) {
        at_end_ = true;
        return {0, 0};
    }
    *byte = buffer_[next_++];
    return {1, 0};
}

HostIo InputReader::fill_from_file() {
    if (filled_ == capacity_) wake_fd_ = ready_to_wait_();  // a file longer than a block
    // The file's position and the buffer change together (a read of a file
    // does not wait for long).
    begin_change();
    next_ = filled_ = 0;
    HostIo io;
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.get(), capacity_);
        if (n >= 0) {
            filled_ = static_cast<size_t>(n);
            io = {filled_, 0};
            break;
        }
        if (errno != EINTR) {
            io = {0, errno};
            break;
        }
    }
    end_change();
    return io;
}

HostIo InputReader::fill_from_pipe() {
    // What the pipe holds and the buffer change together, but for the wait
    // for more (nothing is in the buffer then).
    begin_change();
    HostIo io = fill_from_pipe_changing();
    if (!end_change()) return {0, EINTR};
    return io;
}

HostIo InputReader::fill_from_pipe_changing() {
    // Every byte looked at so far was used: take them out of the pipe.
    if (int error = consume(filled_); error != 0) return {0, error};
    next_ = filled_ = consumed_ = 0;
    for (;;) {
        ssize_t n = tee(fd_, look_write_, capacity_, SPLICE_F_NONBLOCK);
        if (n > 0) {
            size_t want = static_cast<size_t>(n);
            while (filled_ < want) {
                ssize_t got = ::read(look_read_, buffer_.get() + filled_, want - filled_);
                if (got > 0) {
                    filled_ += static_cast<size_t>(got);
                } else if (got < 0 && errno == EINTR) {
                    continue;
                } else {
                    return {0, got < 0 ? errno : EIO};
                }
            }
            return {filled_, 0};
        }
        if (n == 0) return {0, 0};  // no writer left and nothing in the pipe
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            // An end that came meanwhile goes first; during the wait a
            // signal ends the run from its handler.
            if (!end_change()) return {0, EINTR};
            bool readable = wait_readable();
            int error = errno;
            begin_change();
            if (!readable) return {0, error};
            continue;
        }
        if (errno == EINVAL) {
            // A pipe that cannot be looked at: byte by byte from here on.
            way_ = Way::Bytes;
            return {0, 0};
        }
        return {0, errno};
    }
}

HostIo InputReader::read_one(uint8_t* byte) {
    for (;;) {
        if (!wait_readable()) return {0, errno};
        ssize_t n = ::read(fd_, byte, 1);
        if (n >= 0) return {static_cast<size_t>(n), 0};
        if (errno != EINTR && errno != EAGAIN) return {0, errno};
    }
}

int InputReader::consume(size_t count) {
    // These bytes were looked at, so they are there: a read that fails took
    // none of them and is tried again; one that keeps failing is reported,
    // never passed over (the next look would hand the same bytes out twice).
    for (int failures = 0; consumed_ < count;) {
        ssize_t n = ::read(fd_, buffer_.get(), std::min(count - consumed_, capacity_));
        if (n > 0) {
            consumed_ += static_cast<size_t>(n);
            failures = 0;
        } else if (n == 0) {
            return EIO;  // fewer bytes than were looked at: not the same pipe any more
        } else if (int error = errno; !pause_before_retry(failures)) {
            return error;
        }
    }
    return 0;
}

bool InputReader::wait_readable() {
    if (wake_fd_ < 0) wake_fd_ = ready_to_wait_();
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    int count = wake_fd_ >= 0 ? 2 : 1;
    if (poll(fds, static_cast<nfds_t>(count), -1) < 0) return false;
    if (count == 2 && (fds[1].revents & POLLIN)) {
        errno = EINTR;
        return false;
    }
    if (fds[0].revents & POLLNVAL) {
        errno = EBADF;
        return false;
    }
    return true;
}

bool InputReader::after_cr() const { return next_ > 0 && buffer_[next_ - 1] == '\r'; }

bool InputReader::lf_follows_buffer() {
    uint8_t byte = 0;
    if (way_ == Way::File) {
        off_t at = lseek(fd_, 0, SEEK_CUR);
        return at >= 0 && pread(fd_, &byte, 1, at) == 1 && byte == '\n';
    }
    // A pipe whose looked-at bytes are consumed: a look at one more.
    return tee(fd_, look_write_, 1, SPLICE_F_NONBLOCK) == 1 && ::read(look_read_, &byte, 1) == 1 && byte == '\n';
}

int InputReader::give_back() {
    if (changing_) return 0;  // a handler's, in the middle of a change: the main flow gives back
    begin_change();
    int error = give_back_now();
    end_change();
    return error;
}

int InputReader::give_back_now() {
    size_t unused = filled_ - next_;
    // The LF of a last CR, if it is there to read, goes with it.
    auto lf_owed = [&] { return after_cr() && (unused > 0 ? buffer_[next_] == '\n' : lf_follows_buffer()); };
    int error = 0;
    switch (way_) {
    case Way::File: {
        // Back over what was not used, or on over the LF past the buffer.
        off_t move = -static_cast<off_t>(unused) + (lf_owed() ? 1 : 0);
        for (int failures = 0; move != 0;) {
            if (lseek(fd_, move, SEEK_CUR) >= 0) break;
            if (int seek_error = errno; !pause_before_retry(failures)) {
                error = seek_error;
                break;
            }
        }
        break;
    }
    case Way::Pipe:
        error = consume(next_);
        if (error == 0 && lf_owed()) error = consume(next_ + 1);
        if (error != 0) return error;  // what is left to consume stays known
        break;
    case Way::Bytes:  // a byte read to look at could not be left in the input
        break;
    }
    next_ = filled_ = consumed_ = 0;
    return error;
}
