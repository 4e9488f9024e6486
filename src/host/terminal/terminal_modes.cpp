#include "host/terminal/terminal_modes.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "io/clock.h"
#include "io/descriptors.h"

namespace terminal_modes {
namespace {

constexpr size_t keypad_room = 32;
// How long the end may wait for the terminal to take its last bytes: a
// terminal that does not read must not hold up the end.
constexpr long long give_back_ms = 250;

// A sequence a handler may write: plain bytes and a length.
struct Sequence {
    std::array<char, keypad_room> bytes{};
    size_t length = 0;
};

// Read by signal handlers: only plain data and sig_atomic_t flags.
struct ModesState {
    int tty = -1;
    termios found{};
    bool have_found = false;
    volatile sig_atomic_t raw = 0;     // the terminal is in raw mode now
    volatile sig_atomic_t keypad = 0;  // keypad-transmit mode was switched on
    volatile sig_atomic_t drawn = 0;   // the restore sequence is owed
    volatile sig_atomic_t restore_error = 0;  // errno of a failed setting back of the modes
    Sequence keypad_on, keypad_off;
    // Two buffers so a handler never sees one half written: the main flow
    // fills the other one, then switches. Any length: a sequence cut short
    // could leave the cursor hidden.
    std::array<std::string, 2> restore{};
    std::array<size_t, 2> restore_leave{};  // of which the move off the screen
    volatile sig_atomic_t restore_current = 0;
};
ModesState state = {};

void set_sequence(Sequence& into, const std::string& bytes) {
    into.length = bytes.size() <= keypad_room ? bytes.size() : 0;  // one cut short would do harm
    memcpy(into.bytes.data(), bytes.data(), into.length);
}

// Sets the terminal's modes now, tried again when a signal interrupts:
// tcsetattr's result, errno set on a failure.
int set_modes(const termios& modes) {
    int result = -1;
    for (int tries = 0; tries < 10 && result != 0; ++tries) {
        result = tcsetattr(state.tty, TCSANOW, &modes);
        if (result != 0 && errno != EINTR) break;
    }
    return result;
}

}  // namespace

void own_terminal(int fd, const termios* found) {
    state.tty = fd;
    state.have_found = found != nullptr;
    if (found != nullptr) state.found = *found;
}

void set_keypad_sequences(const std::string& on, const std::string& off) {
    set_sequence(state.keypad_on, on);
    set_sequence(state.keypad_off, off);
}

bool in_foreground() {
    if (state.tty < 0) return false;
    // Only a foreground group that is another's puts the program in the
    // background. A terminal that is not the controlling one (ENOTTY) has
    // none; one that cannot tell (a terminal hung up, a failing driver) is
    // taken as the program's, and its reads and writes fail, or stop the
    // job, as they will: stopping the whole group for a failed question
    // would end the run by a hang-up with no word.
    pid_t group = tcgetpgrp(state.tty);
    return group < 0 || group == getpgrp();
}

bool enter_raw(TypedAhead& typed_ahead) {
    if (!state.have_found || !in_foreground()) return false;
    // The modes the queued bytes came in with: those the shell left while
    // the program was stopped, or those found at start.
    termios before{};
    if (tcgetattr(state.tty, &before) != 0) before = state.found;
    termios raw = state.found;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (set_modes(raw) != 0) return false;
    state.raw = 1;
    if (state.keypad_on.length > 0) {
        (void)write_whole(state.tty, state.keypad_on.bytes.data(), state.keypad_on.length);
        state.keypad = 1;
    }
    // Leaving line mode makes every byte of a line not yet ended readable;
    // counted after the switch, so none is missed.
    int queued = 0;
    if (ioctl(state.tty, FIONREAD, &queued) != 0 || queued < 0) queued = 0;
    typed_ahead.bytes = static_cast<size_t>(queued);
    typed_ahead.input_flags = before.c_iflag;
    return true;
}

bool raw_active() { return state.raw != 0; }

void note_drawn() { state.drawn = 1; }

void set_restore_sequence(const std::string& bytes, size_t leave) {
    auto next = static_cast<size_t>(1 - state.restore_current);
    state.restore[next] = bytes;
    state.restore_leave[next] = leave < bytes.size() ? leave : bytes.size();
    std::atomic_signal_fence(std::memory_order_release);  // filled before a handler can see it
    state.restore_current = static_cast<sig_atomic_t>(next);
}

int give_back() {
    if (state.tty < 0) return state.restore_error;  // no terminal: no clock to read for a deadline
    return give_back(monotonic_ms() + give_back_ms);
}

int give_back(long long deadline_ms) {
    if (state.tty < 0) return state.restore_error;
    // Also from the background: when Ctrl-Z stops the whole job, the shell
    // may take the terminal before this runs. With SIGTTOU blocked the
    // modes are set (and the bytes written, even under stty tostop) rather
    // than the program being stopped.
    sigset_t ttou{}, before{};
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    // The modes first: they take effect at once, whether or not anyone
    // reads what the terminal is sent.
    if (state.raw) {
        state.raw = 0;
        if (set_modes(state.found) != 0 && state.restore_error == 0) state.restore_error = errno;
    }
    if (state.keypad) {
        state.keypad = 0;
        write_until(state.tty, state.keypad_off.bytes.data(), state.keypad_off.length, deadline_ms);
    }
    if (state.drawn) {
        state.drawn = 0;
        const std::string& restore = state.restore[static_cast<size_t>(state.restore_current)];
        size_t from = in_foreground() ? 0 : state.restore_leave[static_cast<size_t>(state.restore_current)];
        write_until(state.tty, restore.data() + from, restore.size() - from, deadline_ms);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return state.restore_error;
}

}  // namespace terminal_modes
