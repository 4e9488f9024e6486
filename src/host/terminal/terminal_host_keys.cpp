// The terminal host's wait for a key: the terminal taken in the foreground,
// its answers read among the keys, the signal events followed.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "host/keys/key_decoder.h"
#include "host/terminal/terminal_host_internal.h"
#include "host/terminal/terminal_modes.h"
#include "host/terminal/terminal_renderer.h"
#include "host/terminal/terminal_signals.h"
#include "io/descriptors.h"

void TerminalHost::Impl::take() {
    if (keyboard.in_lines) return;
    terminal_modes::TypedAhead ahead;
    if (terminal_modes::enter_raw(ahead)) {
        keyboard.follow_typed_ahead(ahead);
        if (!answers.asked()) {
            // What the program may change of the terminal: the answers
            // come in among the keys.
            std::string questions = answers.ask(screen.decoder(), screen.opened() ? &screen.renderer() : nullptr);
            if (!questions.empty()) send(questions);
        } else if (!answers.meta_escape().empty()) {
            // Taken again after a stop, which gave Meta back.
            send(answers.meta_escape());
        }
    } else if (terminal_modes::in_foreground()) {
        keyboard.read_in_lines();  // raw mode refused
    }
}

// What the renderer changes goes out with the next present; the signal
// handlers have the restore sequence with it at once.
void TerminalHost::Impl::answered() {
    std::string escape = answers.settle(screen.opened() ? &screen.renderer() : nullptr);
    if (!escape.empty()) {
        // Alt-A arrives as Esc a from now on, not as a Latin-1 character.
        send(escape);
        terminal_modes::note_drawn();
    }
    if (!screen.shown()) return;
    screen.owe();
    hand_on_restore();
}

// The size is read again: a resize while the program was stopped or in the
// background signalled only the foreground job.
bool TerminalHost::Impl::follow_continuation() {
    unsigned long continued = terminal_signals::continued_count();
    if (continued == terminal.continued_seen) return false;
    terminal.continued_seen = continued;
    if (terminal_modes::in_foreground()) {
        if (wants_raw()) take();
    } else {
        terminal_modes::give_back();
    }
    read_size();
    if (screen.opened()) {
        screen.resize(terminal.rows, terminal.columns);
        if (screen.renderer().line_mode()) screen.renderer().redraw();
    }
    return true;
}

// In the foreground, and taken when keys are read from it. A background job
// stops until the shell brings it to the foreground. Asked each time: the
// foreground can change without a stop (the shell that ran the job ended).
bool TerminalHost::Impl::own_foreground(int stop_signal) {
    follow_continuation();
    if (!terminal_modes::in_foreground()) {
        if (!terminal_signals::wait_for_foreground(stop_signal)) return false;
        follow_continuation();
    }
    if (wants_raw() && !terminal_modes::raw_active()) take();
    return true;
}

void TerminalHost::Impl::handle_events() {
    terminal_signals::Event event{};
    while (terminal_signals::next_event(event)) {
        switch (event) {
        case terminal_signals::Event::Break:
            // Ctrl-C outside raw mode, or kill -INT: what the PC's
            // Ctrl-Break does (the BIOS puts 0000h in the buffer), or for
            // redirected input a 03h byte.
            if (standard.input_console()) {
                keyboard.note_break();
            } else {
                standard.note_break();
            }
            break;
        case terminal_signals::Event::Continued:
            follow_continuation();
            if (screen.opened() && terminal_modes::in_foreground()) screen.owe();
            break;
        case terminal_signals::Event::Resized:
            read_size();
            if (screen.opened()) screen.resize(terminal.rows, terminal.columns);
            break;
        }
    }
}

// The key wait presents once before each wait: the stand-in presented
// before it asked for a key, so the wait shows only what the host changed
// since (a bell, a resize, a stop and continue, the terminal's answers).
bool TerminalHost::Impl::next_key(uint16_t& code, bool wait) {
    if (!keyboard.readable) {
        // No keyboard at all (a batch job): a wait for a key would never end.
        handle_events();
        if (wait) throw ProcessExit{0, false};
        return false;
    }
    keyboard.reading = true;
    bool looked = false;
    for (;;) {
        handle_events();
        if (answers.take(screen.decoder())) answered();
        if (keyboard.take_break(code) || screen.next_key(code)) return true;
        // Read only in the foreground (a background job is stopped until it
        // is brought there); a job that can never get there has lost the
        // terminal as on a hang-up.
        if (!own_foreground(SIGTTIN)) hang_up();
        if (!wait) {
            if (looked) return false;
            looked = true;
            pump(0);
            continue;
        }
        int timeout = screen.decoder().pending_ms();
        bool answers_over = false;
        int answers_left = answers.left_ms(answers_over);
        if (answers_over) answered();
        if (answers_left >= 0 && (timeout < 0 || answers_left < timeout)) timeout = answers_left;
        present_owed();
        pump(timeout);
    }
}

void TerminalHost::Impl::pump(int timeout_ms) {
    if (timeout_ms != 0) standard.write_out_before_wait();
    pollfd fds[2] = {{terminal_signals::wake_fd(), POLLIN, 0}, {terminal.fd, POLLIN, 0}};
    int ready = poll(fds, 2, timeout_ms);
    if (ready < 0) {
        // Interrupted by a signal: the caller looks at its event. A poll
        // that fails otherwise is retried after a pause, then given up.
        int error = errno;
        if (error == EINTR && terminal_signals::event_waiting()) return;
        if (!pause_before_retry(terminal.poll_failures)) device_failed("keyboard", error);
        return;
    }
    terminal.poll_failures = 0;
    if (ready == 0) {
        screen.decoder().expire();
        return;
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        uint8_t bytes[256];
        ssize_t n = read(terminal.fd, bytes, sizeof bytes);
        if (n > 0) {
            terminal.read_failures = 0;
            keyboard.as_typed(bytes, static_cast<size_t>(n));
            screen.decoder().push(bytes, static_cast<size_t>(n));
        } else if (n == 0 || (fds[1].revents & POLLHUP)) {
            hang_up();  // the terminal is gone (its read fails with EIO then)
        } else if (int error = errno;
                   (error != EINTR && error != EAGAIN) || !pause_before_retry(terminal.read_failures)) {
            device_failed("keyboard", error);
        }
    }
    if (fds[1].revents & POLLNVAL) hang_up();
}
