#include "host/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/input_reader.h"
#include "host/key_decoder.h"
#include "pc/pc.h"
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

bool write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, -1);
            continue;
        }
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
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
    int terminal_rows = 25, terminal_columns = 80;
    std::string termtype;
    std::unique_ptr<KeyDecoder> decoder;
    std::unique_ptr<TerminalRenderer> renderer;
    std::string restore_sent;  // restore sequence last handed to the signal handlers
    std::deque<uint16_t> keys;
    bool input_console = false;
    std::unique_ptr<InputReader> input;  // standard input when it is not the console
    HandleKind kinds[2] = {HandleKind::Console, HandleKind::Console};
    bool break_input = false;  // the next read of handle 0 gives 03h
    std::string out;           // handle 1, buffered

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
        std::string bytes = renderer->present(image());
        if (!bytes.empty()) {
            terminal_signals::note_drawn();
            write_all(tty, bytes.data(), bytes.size());
        }
        std::string restore = renderer->restore_sequence();
        if (restore != restore_sent) {
            terminal_signals::set_restore_sequence(restore);
            restore_sent = restore;
        }
    }

    void flush_out() {
        if (!out.empty()) write_all(1, out.data(), out.size());
        out.clear();
    }

    // The terminal is gone: nothing more can be read or shown.
    [[noreturn]] void hang_up() {
        flush_out();
        terminal_signals::give_back();
        _exit(128 + SIGHUP);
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
                if (reading_keys && !terminal_signals::raw_active()) terminal_signals::enter_raw();
                if (renderer) {
                    renderer->redraw();
                    present();
                }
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
        pollfd fds[2] = {{terminal_signals::wake_fd(), POLLIN, 0}, {tty, POLLIN, 0}};
        int ready = poll(fds, 2, timeout_ms);
        if (ready < 0) return;  // EINTR: the caller looks at the events
        if (ready == 0) {
            decoder->expire();
            return;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            uint8_t bytes[256];
            ssize_t n = read(tty, bytes, sizeof bytes);
            if (n > 0) {
                decoder->push(bytes, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                hang_up();
            }
        }
        if (fds[1].revents & POLLNVAL) hang_up();
    }
};

TerminalHost::TerminalHost() : impl_(std::make_unique<Impl>()) {
    Impl& h = *impl_;
    // What the standard handles are does not change while the program runs.
    h.kinds[0] = kind_of(0);
    h.kinds[1] = kind_of(1);
    h.input_console = h.kinds[0] == HandleKind::Console;
    bool terminal = h.input_console || h.kinds[1] == HandleKind::Console;
    terminal_signals::install(terminal);
    if (!h.input_console) h.input = std::make_unique<InputReader>(0, terminal_signals::wake_fd());
    if (!terminal) return;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        h.tty = fd;
        h.tty_opened = true;
    } else {
        h.tty = h.input_console ? 0 : 1;
    }
    h.keyboard = (h.tty_opened || h.tty == 0);
    termios found{};
    if (tcgetattr(h.tty, &found) == 0) terminal_signals::own_terminal(h.tty, found);
    h.read_size();
    const char* term = getenv("TERM");
    h.termtype = term != nullptr ? term : "";
    h.decoder = std::make_unique<KeyDecoder>(h.termtype);
    const bool multiplexed = getenv("TMUX") != nullptr;  // tmux takes cursor styles whatever TERM says
    h.renderer = std::make_unique<TerminalRenderer>(terminfo_caps(h.termtype, truecolour_terminal(), multiplexed),
                                                    h.terminal_rows, h.terminal_columns);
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
    if (!bytes.empty()) write_all(h.tty, bytes.data(), bytes.size());
}

void TerminalHost::give_back() { terminal_signals::give_back(); }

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
    if (terminal_signals::event_posted()) h.handle_events();
    return !h.break_input && h.input && h.input->take_at_hand(byte);
}

HostIo TerminalHost::write_output(const uint8_t* bytes, size_t count) {
    impl_->out.append(reinterpret_cast<const char*>(bytes), count);
    if (impl_->out.size() >= 4096) {
        HostIo io = flush_output();
        if (io.error != 0) return {0, io.error};
    }
    return {count, 0};
}

HostIo TerminalHost::flush_output() {
    std::string& out = impl_->out;
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = write(1, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{1, POLLOUT, 0};
                poll(&p, 1, -1);
                continue;
            }
            int error = errno;
            out.clear();
            return {done, error};
        }
        done += static_cast<size_t>(n);
    }
    out.clear();
    return {done, 0};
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
    if (!terminal_signals::raw_active()) terminal_signals::enter_raw();
    bool looked = false;
    for (;;) {
        h.handle_events();
        h.take_decoded();
        if (!h.keys.empty()) {
            code = h.keys.front();
            h.keys.pop_front();
            return true;
        }
        if (!wait) {
            if (looked) return false;
            looked = true;
            h.pump(0);
            continue;
        }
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
        pollfd p{terminal_signals::wake_fd(), POLLIN, 0};
        poll(&p, 1, static_cast<int>(ms - static_cast<unsigned long>(elapsed_ms)));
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
    if (h.input) h.input->give_back();
    finish_line();
    give_back();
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
