#include "host/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/descriptors.h"
#include "host/input_reader.h"
#include "host/key_decoder.h"
#include "host/output_buffer.h"
#include "pc/pc.h"
#include "host/terminal_modes.h"
#include "host/terminal_renderer.h"
#include "host/terminal_signals.h"
#include "host/terminal_terminfo.h"

extern char** environ;

namespace {

HandleKind kind_of(int fd) {
    if (isatty(fd)) return HandleKind::Console;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) return HandleKind::Device;
    return HandleKind::File;
}

// A closed standard descriptor is held open on /dev/null, so that no
// descriptor the program opens takes its number: a closed standard input
// reads as input that has run out, a closed standard output (held open for
// reading only) fails every write, as it failed before.
void hold_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int held = open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);  // the lowest free number: fd
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

// The keyboard's own bytes from those the terminal queued in line mode
// with these input flags: ICRNL made a typed CR (Enter) a LF, INLCR the
// other way round. IGNCR dropped the CRs, which no translation brings back.
uint8_t typed_byte(uint8_t byte, tcflag_t flags) {
    if (flags & IGNCR) return byte;
    if ((flags & ICRNL) && byte == '\n') return '\r';
    if ((flags & INLCR) && byte == '\r') return '\n';
    return byte;
}

bool truecolour_terminal() {
    const char* colorterm = getenv("COLORTERM");
    if (colorterm == nullptr) return false;
    std::string value = colorterm;
    return value == "truecolor" || value == "24bit";
}

}  // namespace

TerminalTextMode text_mode_for(int terminal_rows, int terminal_columns) {
    TerminalTextMode mode;
    mode.bios_mode = terminal_columns < 80 ? 1 : 3;
    mode.rows = terminal_rows >= 50 ? 50 : terminal_rows >= 43 ? 43 : 25;
    return mode;
}

struct TerminalHost::Impl {
    StandInPc* pc = nullptr;
    int tty = -1;          // the screen, and the keyboard; -1: screen in memory only
    bool tty_opened = false;
    bool keyboard = false;  // keys can be read from tty
    bool reading_keys = false;  // the program has read the keyboard: raw mode is its setting
    bool keys_in_lines = false;  // raw mode cannot be had (modes unreadable, or refused): keys come in lines
    // Bytes still to read that were queued in line mode, oldest first, each
    // run with the input flags it was queued with: a take after a stop or a
    // continue adds what was queued since, and keeps what is still owed.
    std::deque<terminal_modes::TypedAhead> cooked;
    unsigned long continued_seen = 0;  // continuations already followed
    int poll_failures = 0;             // polls in a row that failed for no signal
    int read_failures = 0;             // key reads in a row that failed with EINTR or EAGAIN
    int output_error = 0;              // a write-out before a key wait failed: told at the next write or flush
    int terminal_rows = 25, terminal_columns = 80;
    std::string termtype;
    std::unique_ptr<KeyDecoder> decoder;
    std::unique_ptr<TerminalRenderer> renderer;
    std::string restore_sent;  // restore sequence last handed to the signal handlers
    bool meta_asked = false;   // the terminal was asked whether Meta sets the eighth bit
    std::string meta_restore;  // gives the terminal its 8-bit Meta back
    std::deque<uint16_t> keys;
    bool input_console = false;
    std::unique_ptr<InputReader> input;  // standard input when it is not the console
    HandleKind kinds[2] = {HandleKind::Console, HandleKind::Console};
    bool break_input = false;  // the next read of handle 0 gives 03h

    void read_size() {
        winsize size{};
        if (tty >= 0 && ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
            terminal_rows = size.ws_row;
            terminal_columns = size.ws_col;
        }
    }

    ScreenImage image() const {
        VideoBios::View v = pc->video().view();
        ScreenImage image;
        image.columns = v.columns;
        image.rows = v.rows;
        image.cells.resize(static_cast<size_t>(v.columns) * v.rows);
        const PcMemory& memory = pc->memory();
        for (size_t i = 0; i < image.cells.size(); ++i)
            image.cells[i] = memory.word(v.page_linear + static_cast<uint32_t>(i * 2));
        image.cursor_row = v.cursor_row;
        image.cursor_column = v.cursor_column;
        image.cursor_shape = v.cursor_shape;
        for (size_t i = 0; i < 16; ++i) image.palette[i] = v.palette[i];
        image.blink_enabled = v.blink_enabled;
        return image;
    }

    void present() {
        if (!renderer || pc == nullptr) return;
        follow_continuation();
        std::string bytes = renderer->present(image());
        if (!bytes.empty()) {
            if (!own_foreground(SIGTTOU)) {
                renderer->redraw();  // not drawn: the terminal shows something else
            } else {
                if (follow_continuation()) bytes = renderer->present(image());  // stopped meanwhile: all of it
                terminal_modes::note_drawn();
                send(bytes);
            }
        }
        // An end by a signal, or a stop, leaves the cursor on a row of its
        // own below the screen, as the normal end does.
        std::string leave = renderer->leave_sequence(image());
        hand_restore_sequence(leave + renderer->restore_sequence() + meta_restore, leave.size());
    }

    // Sends bytes to the terminal, all of them: a write that failed moved
    // none, so they go again after a pause (write_whole); a terminal that
    // keeps failing ends the program.
    void send(const std::string& bytes) {
        if (int error = write_whole(tty, bytes.data(), bytes.size()); error != 0) device_failed("terminal", error);
    }

    void hand_restore_sequence(const std::string& restore, size_t leave) {
        if (restore != restore_sent) {
            terminal_modes::set_restore_sequence(restore, leave);
            restore_sent = restore;
        }
    }

    // Takes the terminal for the keyboard (raw mode, keypad-transmit mode),
    // noting what was queued before in line mode.
    void take() {
        if (keys_in_lines) return;
        terminal_modes::TypedAhead ahead;
        if (terminal_modes::enter_raw(ahead)) {
            follow_typed_ahead(ahead);
            if (!meta_asked) {
                // Whether Meta sets the eighth bit: the answer comes with the keys.
                meta_asked = true;
                send(decoder->meta_query());
            } else if (!meta_restore.empty()) {
                // Taken again after a stop, which gave 8-bit Meta back.
                send(KeyDecoder::meta_escaped());
            }
        } else if (terminal_modes::in_foreground()) {
            read_keys_in_lines();  // raw mode refused
        }
    }

    // The terminal now queues `ahead.bytes`: those still owed from before
    // (unless another reader took some while the program was stopped: the
    // oldest go first), then what came since, with the flags it came with.
    void follow_typed_ahead(const terminal_modes::TypedAhead& ahead) {
        size_t owed = 0;
        for (const auto& run : cooked) owed += run.bytes;
        for (; owed > ahead.bytes; cooked.pop_front()) {
            size_t gone = owed - ahead.bytes;
            if (gone < cooked.front().bytes) {
                cooked.front().bytes -= gone;
                owed = ahead.bytes;
                break;
            }
            owed -= cooked.front().bytes;
        }
        if (ahead.bytes > owed) cooked.push_back({ahead.bytes - owed, ahead.input_flags});
    }

    // The terminal keeps its line mode: keys come in lines, translated as
    // the usual line mode does (Enter as LF).
    void read_keys_in_lines() {
        keys_in_lines = true;
        cooked.assign(1, {SIZE_MAX, ICRNL});
    }

    // Keys are the program's input, so the terminal is taken for them.
    bool wants_raw() const { return keyboard && (input_console || reading_keys); }

    // After a stop: continued in the foreground (fg), the terminal is taken
    // again and everything redrawn; continued in the background (bg), the
    // terminal is the shell's and given back, and redrawn only when the
    // program has it again. True when there was a continuation to follow.
    // The size is read again: a resize while the program was stopped or in
    // the background signalled only the foreground job.
    bool follow_continuation() {
        unsigned long continued = terminal_signals::continued_count();
        if (continued == continued_seen) return false;
        continued_seen = continued;
        if (terminal_modes::in_foreground()) {
            if (wants_raw()) take();
        } else {
            terminal_modes::give_back();
        }
        read_size();
        if (renderer) {
            renderer->resize(terminal_rows, terminal_columns);  // redraws the cells
            if (renderer->line_mode()) renderer->redraw();
        }
        return true;
    }

    // The terminal is the program's to draw on (stop_signal SIGTTOU) or read
    // (SIGTTIN): in the foreground, taken when keys are read from it. A
    // background job stops until the shell brings it to the foreground;
    // false when it cannot stop (an orphaned job). Asked each time: the
    // foreground can change without a stop (the shell that ran the job ended).
    bool own_foreground(int stop_signal) {
        follow_continuation();
        if (!terminal_modes::in_foreground()) {
            if (!terminal_signals::wait_for_foreground(stop_signal)) return false;
            follow_continuation();
        }
        if (wants_raw() && !terminal_modes::raw_active()) take();
        return true;
    }

    // Writes out the held standard output before a wait for a key, so that
    // a pipe or a file has the prompt; a failure is told at the next write
    // or flush.
    void write_out_before_wait() {
        if (output_buffer::held() == 0) return;
        int error = terminal_signals::write_held_output();
        if (error != 0 && output_error == 0) output_error = error;
    }

    // The terminal is gone: nothing more can be read or shown.
    [[noreturn]] void hang_up() { terminal_signals::end_by_signal(SIGHUP); }

    // The keyboard cannot be read or the screen written any more: said on
    // standard error, and the program ends with the terminal given back.
    [[noreturn]] void device_failed(const char* device, int error) {
        if (input) (void)input->give_back();  // a failure of its own would only repeat this one's report
        terminal_signals::write_held_output();
        terminal_modes::give_back();
        std::fprintf(stderr, "dmsconv: %s: %s\n", device, std::strerror(error));
        _exit(1);
    }

    [[gnu::noinline]] void handle_events() {
        terminal_signals::Event event{};
        while (terminal_signals::next_event(event)) {
            switch (event) {
            case terminal_signals::Event::Break:
                // Ctrl-C outside raw mode, or kill -INT: what the PC's
                // Ctrl-Break does (the BIOS puts 0000h in the buffer), or
                // for redirected input a 03h byte.
                if (input_console) {
                    keys.push_back(0x0000);
                } else {
                    break_input = true;
                }
                break;
            case terminal_signals::Event::Continued:
                follow_continuation();
                if (terminal_modes::in_foreground()) present();
                break;
            case terminal_signals::Event::Resized:
                read_size();
                if (renderer) {
                    renderer->resize(terminal_rows, terminal_columns);
                    present();
                }
                break;
            }
        }
    }

    void take_decoded() {
        if (decoder->eight_bit_meta_found() && meta_restore.empty()) {
            // Alt-A arrives as Esc a from now on, not as a Latin-1 character.
            send(KeyDecoder::meta_escaped());
            meta_restore = KeyDecoder::meta_eight_bit();
            terminal_modes::note_drawn();
            present();  // hands on the restore sequence with meta_restore
        }
        DecodedKey key;
        while (decoder->next(key)) {
            if (key.kind == DecodedKey::Kind::Key) {
                keys.push_back(key.code);
            } else if (renderer) {
                renderer->bell();  // a character the PC cannot type
                present();
            }
        }
    }

    // Standard input's next byte after signal events, or with a wait.
    HostIo read_input_waiting(uint8_t* byte) {
        for (;;) {
            handle_events();
            if (break_input) {
                break_input = false;
                *byte = 0x03;
                return {1, 0};
            }
            if (!input) return {0, EBADF};
            HostIo io = input->read(byte);
            if (io.error != EINTR) return io;  // EINTR: a signal woke the wait
        }
    }

    // One wait for key bytes or a signal event, at most timeout_ms (-1:
    // no limit).
    void pump(int timeout_ms) {
        if (timeout_ms != 0) write_out_before_wait();
        pollfd fds[2] = {{terminal_signals::wake_fd(), POLLIN, 0}, {tty, POLLIN, 0}};
        int ready = poll(fds, 2, timeout_ms);
        if (ready < 0) {
            // Interrupted by a signal: the caller looks at its event. A poll
            // that fails otherwise is retried after a pause, then given up.
            int error = errno;
            if (error == EINTR && terminal_signals::event_waiting()) return;
            if (!pause_before_retry(poll_failures)) device_failed("keyboard", error);
            return;
        }
        poll_failures = 0;
        if (ready == 0) {
            decoder->expire();
            return;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            uint8_t bytes[256];
            ssize_t n = read(tty, bytes, sizeof bytes);
            if (n > 0) {
                read_failures = 0;
                for (ssize_t i = 0; i < n && !cooked.empty(); ++i) {
                    bytes[i] = typed_byte(bytes[i], cooked.front().input_flags);
                    if (--cooked.front().bytes == 0) cooked.pop_front();
                }
                decoder->push(bytes, static_cast<size_t>(n));
            } else if (n == 0) {
                hang_up();  // the terminal is gone
            } else if (int error = errno; (error != EINTR && error != EAGAIN) || !pause_before_retry(read_failures)) {
                device_failed("keyboard", error);
            }
        }
        if (fds[1].revents & POLLNVAL) hang_up();
    }
};

TerminalHost::TerminalHost() : impl_(std::make_unique<Impl>()) {
    Impl& h = *impl_;
    hold_closed_standard_descriptors();
    // What the standard handles are does not change while the program runs.
    h.kinds[0] = kind_of(0);
    h.kinds[1] = kind_of(1);
    h.input_console = h.kinds[0] == HandleKind::Console;
    bool terminal = h.input_console || h.kinds[1] == HandleKind::Console;
    terminal_signals::install(terminal);
    if (!h.input_console) h.input = std::make_unique<InputReader>(0, terminal_signals::wake_fd());
    if (!terminal) return;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // No controlling terminal (after setsid): the terminal on standard
        // input (or output) itself, opened for reading and writing.
        const char* name = ttyname(h.input_console ? 0 : 1);
        if (name != nullptr) fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    fd = above_standard(fd);
    if (fd >= 0) {
        h.tty = fd;
        h.tty_opened = true;
    } else {
        h.tty = h.input_console ? 0 : 1;
    }
    h.keyboard = (h.tty_opened || h.tty == 0);
    termios found{};
    if (tcgetattr(h.tty, &found) == 0) {
        terminal_modes::own_terminal(h.tty, &found);
    } else {
        // Modes that cannot be read cannot be given back: the terminal
        // stays in its line mode, and keys come in lines with Enter as LF.
        terminal_modes::own_terminal(h.tty, nullptr);
        h.read_keys_in_lines();
    }
    h.read_size();
    const char* term = getenv("TERM");
    h.termtype = term != nullptr ? term : "";
    h.decoder = std::make_unique<KeyDecoder>(h.termtype);
    const bool multiplexed = getenv("TMUX") != nullptr;  // tmux takes cursor styles whatever TERM says
    TerminalCaps caps = terminfo_caps(h.termtype, truecolour_terminal(), multiplexed);
    terminal_modes::set_keypad_sequences(caps.smkx, caps.rmkx);
    h.renderer = std::make_unique<TerminalRenderer>(std::move(caps), h.terminal_rows, h.terminal_columns);
    // The keyboard is the program's input: taken now, in the foreground, so
    // keys typed from here on are read raw; those typed before are read as
    // they were typed.
    if (h.wants_raw() && terminal_modes::in_foreground()) h.take();
}

TerminalHost::~TerminalHost() {
    give_back();
    if (impl_->tty_opened) close(impl_->tty);
}

void TerminalHost::finish_line() {
    Impl& h = *impl_;
    if (!h.renderer || h.pc == nullptr) return;
    h.present();
    std::string bytes = h.renderer->finish(h.image());
    if (!bytes.empty()) h.send(bytes);
    h.hand_restore_sequence(h.renderer->restore_sequence() + h.meta_restore, 0);  // the cursor is there now
}

int TerminalHost::give_back() { return terminal_modes::give_back(); }

PcSettings TerminalHost::settings() const {
    PcSettings settings;
    TerminalTextMode mode = text_mode_for(impl_->terminal_rows, impl_->terminal_columns);
    settings.video.start_mode = mode.bios_mode;
    settings.video.start_rows = mode.rows;
    return settings;
}

void TerminalHost::attach(StandInPc& pc) {
    impl_->pc = &pc;
    if (impl_->renderer) impl_->renderer->adopt(impl_->image());
}

HandleKind TerminalHost::handle_kind(int handle) { return impl_->kinds[handle == 0 ? 0 : 1]; }

HostIo TerminalHost::read_input(uint8_t* byte) {
    return impl_->read_input_waiting(byte);
}

bool TerminalHost::input_at_hand(uint8_t* byte) {
    Impl& h = *impl_;
    if (terminal_signals::event_waiting()) h.handle_events();
    return !h.break_input && h.input && h.input->take_at_hand(byte);
}

HostIo TerminalHost::write_output(const uint8_t* bytes, size_t count) {
    Impl& h = *impl_;
    if (h.output_error != 0) {
        // The write-out before the last key wait failed: this write fails
        // with it, so the program learns of it now, not at its end.
        int error = h.output_error;
        h.output_error = 0;
        return {0, error};
    }
    const auto* from = reinterpret_cast<const char*>(bytes);
    for (size_t held = 0; held < count;) {
        held += output_buffer::hold(from + held, count - held);
        if (output_buffer::held() >= 4096 || held < count) {
            HostIo io = flush_output();
            if (io.error != 0) return {0, io.error};
        }
    }
    return {count, 0};
}

HostIo TerminalHost::flush_output() {
    Impl& h = *impl_;
    int error = terminal_signals::write_held_output();
    if (h.output_error != 0) {
        error = h.output_error;
        h.output_error = 0;
    }
    return {0, error};
}

bool TerminalHost::next_key(uint16_t& code, bool wait) {
    Impl& h = *impl_;
    if (!h.keyboard) {
        // No keyboard at all (a batch job): a wait for a key would never end.
        h.handle_events();
        if (!h.keys.empty()) {
            code = h.keys.front();
            h.keys.pop_front();
            return true;
        }
        if (wait) throw ProcessExit{0, false};
        return false;
    }
    h.reading_keys = true;
    bool looked = false;
    for (;;) {
        h.handle_events();
        h.take_decoded();
        if (!h.keys.empty()) {
            code = h.keys.front();
            h.keys.pop_front();
            return true;
        }
        // Read only in the foreground (a background job is stopped until it
        // is brought there); a job that can never get there has lost the
        // terminal as on a hang-up.
        if (!h.own_foreground(SIGTTIN)) h.hang_up();
        if (!wait) {
            if (looked) return false;
            looked = true;
            h.pump(0);
            continue;
        }
        h.present();  // redrawn after a stop and continue
        h.pump(h.decoder->pending_ms());
    }
}

void TerminalHost::video_scrolled(const ScrollEvent& event) {
    Impl& h = *impl_;
    if (!h.renderer || h.pc == nullptr) return;
    if (event.page_linear != h.pc->video().view().page_linear) return;  // a page not shown
    // Lines cannot be drawn again once gone: what is on the rows goes out
    // before they move.
    if (h.renderer->line_mode()) h.present();
    h.renderer->scrolled(event);
}

void TerminalHost::present() { impl_->present(); }

void TerminalHost::bell() {
    if (impl_->renderer) impl_->renderer->bell();
}

void TerminalHost::delay_ms(unsigned ms) {
    Impl& h = *impl_;
    h.present();
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed_ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed_ms >= static_cast<long>(ms)) return;
        int left_ms = static_cast<int>(ms - static_cast<unsigned long>(elapsed_ms));
        pollfd p{terminal_signals::wake_fd(), POLLIN, 0};
        if (poll(&p, 1, left_ms) < 0 && errno != EINTR) {
            timespec rest{left_ms / 1000, (left_ms % 1000) * 1000000L};  // a failing poll must not spin
            nanosleep(&rest, nullptr);
        }
        h.handle_events();
    }
}

std::vector<std::string_view> TerminalHost::environment() {
    std::vector<std::string_view> strings;
    for (char** e = environ; e && *e; ++e) strings.emplace_back(*e);
    return strings;
}

void TerminalHost::end_process(int exit_code, bool) {
    Impl& h = *impl_;
    if (h.pc != nullptr) h.pc->shut_down();
    int input_error = h.input ? h.input->give_back() : 0;
    finish_line();
    // A terminal left raw must not pass for success either.
    if (int error = give_back(); error != 0 && error != EIO) {
        std::fprintf(stderr, "dmsconv: the terminal's modes could not be set back: %s\n", std::strerror(error));
        if (exit_code == 0) exit_code = 1;
    }
    // Neither must input left where the next reader does not expect it.
    if (input_error != 0) {
        std::fprintf(stderr, "dmsconv: standard input: the unused input could not be left for the next reader: %s\n",
                     std::strerror(input_error));
        if (exit_code == 0) exit_code = 1;
    }
    // Output that never arrived must not pass for success: say so where the
    // user can see it, and fail.
    if (h.pc != nullptr) {
        if (int error = h.pc->dos().output_failure(); error != 0) {
            std::fprintf(stderr, "dmsconv: standard output: %s\n", std::strerror(error));
            if (exit_code == 0) exit_code = 1;
        }
    }
    // Nothing is left to flush or close: the end skips the C library's
    // exit handlers and destructors, which only touch more pages.
    _exit(exit_code);
}
