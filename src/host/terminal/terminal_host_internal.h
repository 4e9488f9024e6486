// The terminal host's state, in records by what they are about, and its
// steps. Its two sources share it: terminal_host.cpp (the set-up, the
// screen, standard input and output, the end) and terminal_host_keys.cpp
// (the wait for a key: taking the terminal, its answers, the signal
// events).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/terminal/screen_and_keys.h"
#include "host/terminal/standard_handles.h"
#include "host/terminal/terminal_answers.h"
#include "host/terminal/terminal_host.h"
#include "host/terminal/terminal_keyboard.h"

// The terminal the program draws on and reads keys from.
struct TerminalLink {
    int fd = -1;  // the screen, and the keyboard; -1: screen in memory only
    bool opened = false;  // fd was opened by the program (closed at the end)
    std::string termtype;
    int rows = 25, columns = 80;
    unsigned long continued_seen = 0;  // continuations already followed
    int poll_failures = 0;             // polls in a row that failed for no signal
    int read_failures = 0;             // key reads in a row that failed with EINTR or EAGAIN
    std::string restore_sent;          // restore sequence last handed to the signal handlers
};

struct TerminalHost::Impl {
    StandInPc* pc = nullptr;
    StandardHandles standard;
    TerminalLink terminal;
    TerminalKeyboard keyboard;
    ScreenAndKeys screen;
    TerminalAnswers answers;

    // terminal_host.cpp: the terminal and the screen.

    // Opens the terminal, takes its modes and description, and makes the
    // key decoder and the renderer for it.
    [[gnu::noinline]] void attach_terminal();
    void read_size();
    void present();
    // Before a wait that is not for a key: what the events changed is shown.
    void present_owed() {
        if (screen.owed()) present();
    }
    // An end by a signal, or a stop, leaves the cursor on a row of its own
    // below the screen, as the normal end does: the signal handlers are
    // handed the bytes for that and the rest of the give-back, for the
    // image last presented.
    void hand_on_restore();
    void hand_restore_sequence(const std::string& restore, size_t leave);
    // Sends bytes to the terminal, all of them: a write that failed moved
    // none, so they go again after a pause (write_whole); a terminal that
    // keeps failing ends the program.
    void send(const std::string& bytes);
    // The terminal is gone: nothing more can be read or shown.
    [[noreturn]] void hang_up();
    // The keyboard cannot be read or the screen written any more: said on
    // standard error, and the program ends with the terminal given back.
    [[noreturn]] void device_failed(const char* device, int error);
    // Standard input's next byte after signal events, or with a wait.
    HostIo read_input_waiting(uint8_t* byte);
    // At the normal end, after the last present: the terminal's cursor goes
    // to the start of a row below everything the program left on it, so the
    // shell's prompt writes over none of it ("*Break*" after redirected
    // input, the last line after a scroll).
    void finish_line();

    // terminal_host_keys.cpp: the keyboard and the signal events.

    // Keys are the program's input, so the terminal is taken for them.
    bool wants_raw() const { return keyboard.wants_raw(standard.input_console()); }
    // Takes the terminal for the keyboard (raw mode, keypad-transmit mode),
    // noting what was queued before in line mode.
    void take();
    // Once the terminal has answered (or the wait ran out): what the
    // program changes follows from what it said.
    void answered();
    // After a stop: continued in the foreground (fg), the terminal is taken
    // again and everything redrawn; continued in the background (bg), the
    // terminal is the shell's and given back, and redrawn only when the
    // program has it again. True when there was a continuation to follow.
    bool follow_continuation();
    // The terminal is the program's to draw on (stop_signal SIGTTOU) or
    // read (SIGTTIN): false when it cannot be (an orphaned job).
    bool own_foreground(int stop_signal);
    // The signal events since the last look. What they change on the
    // terminal is owed to the next present, which every wait makes first.
    [[gnu::noinline]] void handle_events();
    bool next_key(uint16_t& code, bool wait);
    // One wait for key bytes or a signal event, at most timeout_ms (-1:
    // no limit).
    void pump(int timeout_ms);
};
