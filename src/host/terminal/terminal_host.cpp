#include "host/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/charset/terminal_cp437.h"
#include "host/keys/key_decoder.h"
#include "host/terminal/terminal_host_internal.h"
#include "host/terminal/terminal_modes.h"
#include "host/terminal/terminal_renderer.h"
#include "host/terminal/terminal_signals.h"
#include "host/terminfo/terminal_caps.h"
#include "host/terminfo/terminal_rules.h"
#include "io/clock.h"
#include "io/descriptors.h"
#include "pc/pc.h"

extern char** environ;

namespace {

// Standard input is about to be waited for: the signal handling is made
// complete first, and the wait is woken by its events.
int ready_to_wait() {
    terminal_signals::install(false);
    return terminal_signals::wake_fd();
}

bool truecolour_terminal() {
    const char* colorterm = getenv("COLORTERM");
    if (colorterm == nullptr) return false;
    std::string value = colorterm;
    return value == "truecolor" || value == "24bit";
}

}  // namespace

void TerminalHost::Impl::read_size() {
    winsize size{};
    if (terminal.fd >= 0 && ioctl(terminal.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        terminal.rows = size.ws_row;
        terminal.columns = size.ws_col;
    }
}

void TerminalHost::Impl::present() {
    if (!screen.shown()) return;
    follow_continuation();
    std::string bytes = screen.frame();
    if (!bytes.empty()) {
        if (!own_foreground(SIGTTOU)) {
            screen.renderer().redraw();  // not drawn: the terminal shows something else
        } else {
            // Stopped meanwhile: all of it.
            if (follow_continuation()) bytes = screen.renderer().present(screen.image());
            terminal_modes::note_drawn();
            send(bytes);
        }
    }
    hand_on_restore();
}

void TerminalHost::Impl::hand_on_restore() {
    std::string leave = screen.renderer().leave_sequence(screen.image());
    hand_restore_sequence(leave + screen.renderer().restore_sequence() + answers.meta_restore(), leave.size());
}

void TerminalHost::Impl::hand_restore_sequence(const std::string& restore, size_t leave) {
    if (restore != terminal.restore_sent) {
        terminal_modes::set_restore_sequence(restore, leave);
        terminal.restore_sent = restore;
    }
}

void TerminalHost::Impl::send(const std::string& bytes) {
    if (int error = write_whole(terminal.fd, bytes.data(), bytes.size()); error != 0) device_failed("terminal", error);
}

void TerminalHost::Impl::hang_up() { terminal_signals::end_by_signal(SIGHUP); }

void TerminalHost::Impl::device_failed(const char* device, int error) {
    (void)standard.give_back_input();  // a failure of its own would only repeat this report
    terminal_signals::write_held_output();
    terminal_modes::give_back();
    std::fprintf(stderr, "dmsconv: %s: %s\n", device, std::strerror(error));
    _exit(1);
}

HostIo TerminalHost::Impl::read_input_waiting(uint8_t* byte) {
    for (;;) {
        handle_events();
        present_owed();
        HostIo io = standard.read(byte);
        if (io.error != EINTR) return io;  // EINTR: a signal woke the wait
    }
}

namespace {

TerminalHost* running_host = nullptr;  // the one whose end an allocation failure takes

}  // namespace

void TerminalHost::end_when_memory_runs_out() { std::set_new_handler(out_of_memory); }

void TerminalHost::out_of_memory() {
    if (running_host != nullptr) running_host->impl_->device_failed("memory", ENOMEM);
    static const char message[] = "dmsconv: memory: Cannot allocate memory\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(1);
}

TerminalHost::TerminalHost() : impl_(std::make_unique<Impl>()) {
    running_host = this;
    Impl& h = *impl_;
    // Without the terminal the signals are handled in full only once the
    // program could wait.
    if (h.standard.uses_terminal()) {
        terminal_signals::install(true);
    } else {
        terminal_signals::hold_back();
    }
    h.standard.open_input(ready_to_wait);
    if (h.standard.uses_terminal()) h.attach_terminal();
}

// Kept out of the constructor: its frame (the terminal's description, the
// renderer's tables) is large, and a run without a terminal would otherwise
// fault in stack pages for it.
void TerminalHost::Impl::attach_terminal() {
    Impl& h = *this;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // No controlling terminal (after setsid): the terminal on standard
        // input (or output) itself, opened for reading and writing.
        const char* name = ttyname(h.standard.input_console() ? 0 : 1);
        if (name != nullptr) fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    fd = above_standard(fd);
    if (fd >= 0) {
        h.terminal.fd = fd;
        h.terminal.opened = true;
    } else {
        h.terminal.fd = h.standard.input_console() ? 0 : 1;
    }
    h.keyboard.readable = (h.terminal.opened || h.terminal.fd == 0);
    termios found{};
    if (tcgetattr(h.terminal.fd, &found) == 0) {
        terminal_modes::own_terminal(h.terminal.fd, &found);
    } else {
        // Modes that cannot be read cannot be given back: the terminal
        // stays in its line mode, and keys come in lines with Enter as LF.
        terminal_modes::own_terminal(h.terminal.fd, nullptr);
        h.keyboard.read_in_lines();
    }
    h.read_size();
    const char* term = getenv("TERM");
    h.terminal.termtype = term != nullptr ? term : "";
    const Terminfo entry = Terminfo::load(h.terminal.termtype);
    auto decoder = std::make_unique<KeyDecoder>(entry);
    const TerminalRules rules = terminal_rules(h.terminal.termtype);
    decoder->set_line_feed_is_keypad_enter(rules.line_feed_is_keypad_enter);
    h.answers.style_answer_swaps_0_and_1 = rules.style_answer_swaps_0_and_1;
    TerminalCaps caps = terminfo_caps(entry, truecolour_terminal(), rules);
    terminal_modes::set_keypad_sequences(caps.smkx, caps.rmkx);
    auto renderer = std::make_unique<TerminalRenderer>(std::move(caps), h.terminal.rows, h.terminal.columns);
    // A locale of another character set than UTF-8: glyphs go out in it
    // (the line-drawing set and ASCII stand-ins for what it lacks), and
    // typed characters are read in it.
    h.keyboard.charset = locale_charset();
    if (!h.keyboard.charset.utf8) {
        TerminalLineDrawing lines = terminfo_line_drawing(entry);
        renderer->set_glyphs(glyphs_for(h.keyboard.charset, lines.acsc, lines.smacs, lines.rmacs));
        decoder->set_character_set(&h.keyboard.charset.upper);
    }
    h.screen.open(std::move(decoder), std::move(renderer));
    // The keyboard is the program's input: taken now, in the foreground, so
    // keys typed from here on are read raw; those typed before are read as
    // they were typed.
    if (h.wants_raw() && terminal_modes::in_foreground()) h.take();
}

TerminalHost::~TerminalHost() {
    running_host = nullptr;
    terminal_modes::give_back();
    if (impl_->terminal.opened) close(impl_->terminal.fd);
}

void TerminalHost::Impl::finish_line() {
    if (!screen.shown()) return;
    std::string bytes = screen.renderer().finish(screen.image());  // the image last presented
    if (!bytes.empty()) send(bytes);
    hand_restore_sequence(screen.renderer().restore_sequence() + answers.meta_restore(), 0);  // the cursor is there now
}

PcSettings TerminalHost::settings() const { return settings_for_terminal(impl_->terminal.rows, impl_->terminal.columns); }

void TerminalHost::attach(StandInPc& pc) {
    impl_->pc = &pc;
    impl_->screen.attach(pc);
}

HandleKind TerminalHost::handle_kind(int handle) { return impl_->standard.kind(handle); }

HostIo TerminalHost::read_input(uint8_t* byte) { return impl_->read_input_waiting(byte); }

bool TerminalHost::input_can_wait() { return impl_->standard.input_can_wait(); }

bool TerminalHost::input_at_hand(uint8_t* byte) {
    Impl& h = *impl_;
    if (terminal_signals::event_waiting()) h.handle_events();
    return h.standard.at_hand(byte);
}

HeldOutput TerminalHost::held_output() { return impl_->standard.held_output(); }

HostIo TerminalHost::write_output(const uint8_t* bytes, size_t count) {
    return impl_->standard.write(reinterpret_cast<const char*>(bytes), count);
}

HostIo TerminalHost::flush_output() { return impl_->standard.flush(); }

bool TerminalHost::next_key(uint16_t& code, bool wait) { return impl_->next_key(code, wait); }

void TerminalHost::video_scrolled(const ScrollEvent& event) {
    Impl& h = *impl_;
    if (!h.screen.shows(event)) return;
    // Lines cannot be drawn again once gone: what is on the rows goes out
    // before they move.
    if (h.screen.renderer().line_mode()) h.present();
    h.screen.scrolled(event);
}

void TerminalHost::present() { impl_->present(); }

void TerminalHost::bell() {
    if (impl_->screen.opened()) impl_->screen.bell();
}

void TerminalHost::delay_ms(unsigned ms) {
    Impl& h = *impl_;
    terminal_signals::install(false);  // the wait below ends early for a signal
    h.present();
    const long long start_ms = monotonic_ms();
    for (;;) {
        long long elapsed_ms = monotonic_ms() - start_ms;
        if (elapsed_ms >= static_cast<long long>(ms)) return;
        int left_ms = static_cast<int>(ms - static_cast<unsigned long long>(elapsed_ms));
        pollfd p{terminal_signals::wake_fd(), POLLIN, 0};
        if (poll(&p, 1, left_ms) < 0 && errno != EINTR) {
            timespec rest{left_ms / 1000, (left_ms % 1000) * 1000000L};  // a failing poll must not spin
            nanosleep(&rest, nullptr);
        }
        h.handle_events();
        h.present_owed();
    }
}

std::vector<std::string_view> TerminalHost::environment() {
    size_t count = 0;
    for (char** e = environ; e && *e; ++e) ++count;
    std::vector<std::string_view> strings;
    strings.reserve(count);
    for (char** e = environ; e && *e; ++e)
        if (**e != '\0') strings.emplace_back(*e);  // an empty string can be passed by exec
    return strings;
}

// The stand-in has written out what it held and presented the screen
// before it ends the process (DosKernel::end_process, run_process): the
// end here only puts the cursor below that screen.
void TerminalHost::end_process(int exit_code, bool) {
    Impl& h = *impl_;
    int input_error = h.standard.give_back_input();
    h.finish_line();
    if (h.screen.opened()) h.answers.drain(h.terminal.fd, h.screen.decoder());
    // A terminal left raw must not pass for success either.
    if (int error = terminal_modes::give_back(); error != 0 && error != EIO) {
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
    // An ending signal held back meanwhile ends the process here, by its
    // default action, with everything written out.
    terminal_signals::let_through();
    // Nothing is left to flush or close: the end skips the C library's
    // exit handlers and destructors, which only touch more pages.
    _exit(exit_code);
}
