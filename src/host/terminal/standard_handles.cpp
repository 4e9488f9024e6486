#include "host/terminal/standard_handles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <type_traits>

#include "host/terminal/terminal_signals.h"

namespace {

// A closed standard descriptor is held open on /dev/null, so that no
// descriptor the program opens takes its number: a closed standard input
// reads as input that has run out, a closed standard output (held open for
// reading only) fails every write, as it failed before.
void hold_open(int fd) {
    int held = open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);  // the lowest free number: fd
    if (held >= 0 && held != fd) {
        dup2(held, fd);
        close(held);
    }
}

// What the standard descriptors 0 and 1 are, as fstat finds them, with
// every closed one of 0, 1 and 2 held open first.
void look_at_standard_descriptors(struct stat (&found)[2]) {
    for (int fd = 0; fd <= 1; ++fd) {
        found[fd] = {};
        if (fstat(fd, &found[fd]) == 0 || errno != EBADF) continue;
        hold_open(fd);
        fstat(fd, &found[fd]);
    }
    if (fcntl(2, F_GETFD) == -1 && errno == EBADF) hold_open(2);
}

// Only a character device can be a terminal: a file or a pipe is not asked.
HandleKind kind_of(int fd, const struct stat& found) {
    if (!S_ISCHR(found.st_mode)) return HandleKind::File;
    return isatty(fd) ? HandleKind::Console : HandleKind::Device;
}

// A write to a regular file or to the null device returns without waiting.
bool writes_can_wait(const struct stat& found) {
    return !S_ISREG(found.st_mode) && !(S_ISCHR(found.st_mode) && found.st_rdev == makedev(1, 3));
}

}  // namespace

StandardHandles::StandardHandles() {
    struct stat found[2];
    look_at_standard_descriptors(found);
    kinds_[0] = kind_of(0, found[0]);
    kinds_[1] = kind_of(1, found[1]);
    input_found_ = found[0];
    input_can_wait_ = !S_ISREG(found[0].st_mode);
    output_can_wait_ = writes_can_wait(found[1]);
}

StandardHandles::~StandardHandles() {
    if (input_) terminal_signals::give_back_at_end(nullptr);  // the reader goes with this
}

void StandardHandles::open_input(InputReader::ReadyToWait ready_to_wait) {
    if (input_console()) return;
    input_ = std::make_unique<InputReader>(0, input_found_, ready_to_wait);
    // An end by a signal gives back what was read ahead of this input too.
    terminal_signals::give_back_at_end(input_.get());
}

HostIo StandardHandles::read(uint8_t* byte) {
    if (break_input_) {
        break_input_ = false;
        *byte = 0x03;
        return {1, 0};
    }
    if (!input_) return {0, EBADF};
    HostIo io = input_->read(byte);
    // A signal that came while the read changed the reader ends the run now.
    if (int signal_number = input_->deferred_end(); signal_number != 0) terminal_signals::end_by_signal(signal_number);
    return io;
}

int StandardHandles::give_back_input() {
    if (!input_) return 0;
    int error = input_->give_back();
    if (int signal_number = input_->deferred_end(); signal_number != 0) terminal_signals::end_by_signal(signal_number);
    return error;
}

HeldOutput StandardHandles::held_output() {
    static_assert(std::is_same_v<sig_atomic_t, int>, "the held length is handed on as an int");
    return {output_buffer::bytes(), output_buffer::length(), &output_room_};
}

HostIo StandardHandles::write_and_flush(const char* bytes, size_t count) {
    if (output_error_ != 0) {
        // The write-out before the last key wait failed: this write fails
        // with it, so the program learns of it now, not at its end.
        int error = output_error_;
        set_output_error(0);
        return {0, error};
    }
    for (size_t held = 0; held < count;) {
        held += output_buffer::hold(bytes + held, count - held);
        if (output_buffer::held() >= write_out_mark || held < count) {
            HostIo io = flush();
            if (io.error != 0) return {0, io.error};
        }
    }
    return {count, 0};
}

HostIo StandardHandles::flush() {
    if (output_can_wait_) terminal_signals::install(false);  // a signal must end a blocked write
    int error = terminal_signals::write_held_output();
    if (output_error_ != 0) {
        error = output_error_;
        set_output_error(0);
    }
    return {0, error};
}

void StandardHandles::write_out_before_wait() {
    if (output_buffer::held() == 0) return;
    int error = terminal_signals::write_held_output();
    if (error != 0 && output_error_ == 0) set_output_error(error);
}
