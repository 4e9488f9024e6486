#include "host/input_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

InputReader::InputReader(int fd, const struct stat& st, ReadyToWait ready_to_wait)
    : fd_(fd), ready_to_wait_(ready_to_wait) {
    if (S_ISREG(st.st_mode)) {
        way_ = Way::File;
        // A small file needs no large block (and no heap to grow for it):
        // one with room to spare, so the whole file never fills it.
        if (st.st_size < static_cast<off_t>(block_bytes))
            block_size_ = std::max<size_t>(static_cast<size_t>(st.st_size) + 1, 512);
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
    next_ = filled_ = 0;
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.get(), capacity_);
        if (n >= 0) {
            filled_ = static_cast<size_t>(n);
            return {filled_, 0};
        }
        if (errno != EINTR) return {0, errno};
    }
}

HostIo InputReader::fill_from_pipe() {
    // Every byte looked at so far was used: take them out of the pipe.
    consume(filled_);
    next_ = filled_ = 0;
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
            if (!wait_readable()) return {0, errno};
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

void InputReader::consume(size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd_, buffer_.get() + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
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

void InputReader::give_back() {
    size_t unused = filled_ - next_;
    switch (way_) {
    case Way::File:
        if (unused > 0) (void)lseek(fd_, -static_cast<off_t>(unused), SEEK_CUR);
        break;
    case Way::Pipe:
        consume(next_);
        break;
    case Way::Bytes:
        break;
    }
    next_ = filled_ = 0;
}
