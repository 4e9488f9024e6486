// A first terminal host: the displayed page drawn with colours, keys read
// as plain bytes.
#include "pc/terminal_host.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "pc/pc.h"

extern char** environ;

namespace {

// The terminal test comes first, since a terminal is a character device too and would otherwise
// count as Device. A descriptor that fstat rejects counts as File.
HandleKind kind_of(int fd) {
    if (isatty(fd)) return HandleKind::Console;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) return HandleKind::Device;
    return HandleKind::File;
}

// Code page 437 as UTF-8.
const char* const cp437[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "▀", "▄", "█", "▌", "▐",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

// VGA keeps blue in bit 0 and red in bit 2, ANSI the reverse, so the two bits swap: 1 (blue) gives
// 4, 6 (brown) gives 3.
constexpr int ansi_of_vga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

struct TerminalHost::Impl {
    StandInPc* pc = nullptr;
    int tty = -1;
    bool raw = false;
    // Holds the terminal's earlier modes, meaningful only once raw is true.
    termios saved{};
    std::string out;
    std::vector<uint16_t> shown;
};

TerminalHost::TerminalHost() : impl_(std::make_unique<Impl>()) {
    // Input is preferred because next_key reads keys only when tty is 0; with just the output on a
    // terminal, the screen is still drawn.
    if (isatty(0)) {
        impl_->tty = 0;
    } else if (isatty(1)) {
        impl_->tty = 1;
    }
}

TerminalHost::~TerminalHost() {
    if (impl_->raw) tcsetattr(impl_->tty, TCSAFLUSH, &impl_->saved);
    if (impl_->tty >= 0) {
        const char reset[] = "\x1b[0m\x1b[?25h";
        (void)!write(impl_->tty, reset, sizeof reset - 1);
    }
}

PcSettings TerminalHost::settings() const { return PcSettings{}; }
void TerminalHost::attach(StandInPc& pc) { impl_->pc = &pc; }

HandleKind TerminalHost::handle_kind(int handle) { return kind_of(handle); }

HostIo TerminalHost::read_input(uint8_t* byte) {
    for (;;) {
        // A count of 0 is end of input, returned with error 0.
        ssize_t n = read(0, byte, 1);
        if (n >= 0) return {static_cast<size_t>(n), 0};
        if (errno != EINTR) return {0, errno};
    }
}

HostIo TerminalHost::write_output(const uint8_t* bytes, size_t count) {
    impl_->out.append(reinterpret_cast<const char*>(bytes), count);
    if (impl_->out.size() >= 4096) return flush_output().error ? HostIo{0, errno} : HostIo{count, 0};
    return {count, 0};
}

HostIo TerminalHost::flush_output() {
    size_t done = 0;
    while (done < impl_->out.size()) {
        ssize_t n = write(1, impl_->out.data() + done, impl_->out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            // The unsent rest is dropped, so a later flush does not retry it; done still tells how
            // much went out.
            impl_->out.clear();
            return {done, e};
        }
        done += static_cast<size_t>(n);
    }
    impl_->out.clear();
    return {done, 0};
}

bool TerminalHost::next_key(uint16_t& code, bool wait) {
    // With no keyboard a wait could never end, so it ends the process instead.
    if (impl_->tty != 0) {
        if (wait) throw ProcessExit{0, false};
        return false;
    }
    if (!impl_->raw) {
        tcgetattr(0, &impl_->saved);
        termios raw = impl_->saved;
        // Bytes now arrive without Enter, and Ctrl-C arrives as byte 3 instead of raising a
        // signal.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
        raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSAFLUSH, &raw);
        impl_->raw = true;
    }
    pollfd p{0, POLLIN, 0};
    // A signal can break off the poll, so false may come back even when wait is set.
    int ready = poll(&p, 1, wait ? -1 : 0);
    if (ready <= 0) return false;
    uint8_t byte = 0;
    if (read(0, &byte, 1) != 1) throw ProcessExit{0, false};
    code = byte;
    return true;
}

void TerminalHost::present() {
    if (impl_->tty < 0 || impl_->pc == nullptr) return;
    VideoBios::View v = impl_->pc->video().view();
    const PcMemory& memory = impl_->pc->memory();
    std::string frame = "\x1b[?25l";
    int last_attribute = -1;
    for (int row = 0; row < v.rows; ++row) {
        frame += "\x1b[" + std::to_string(row + 1) + ";1H";
        for (int column = 0; column < v.columns; ++column) {
            // A cell is two bytes, character then attribute: at 80 columns, row 1 column 2 lies
            // 164 bytes into the page.
            uint32_t cell = v.page_linear + static_cast<uint32_t>((row * v.columns + column) * 2);
            uint8_t ch = memory.byte(cell);
            uint8_t attribute = memory.byte(cell + 1);
            // Colours are sent only on a change; the initial -1 matches no attribute, so the first
            // cell sets them.
            if (attribute != last_attribute) {
                // Attribute 1Fh gives bright foreground 7 on background 1, sent as 0;97;44.
                int fg = attribute & 7, bg = (attribute >> 4) & 7;
                frame += "\x1b[0;" + std::string(attribute & 8 ? "9" : "3") + std::to_string(ansi_of_vga[fg]) +
                         ";4" + std::to_string(ansi_of_vga[bg]) + (attribute & 0x80 ? ";5" : "") + "m";
                last_attribute = attribute;
            }
            frame += cp437[ch];
        }
    }
    frame += "\x1b[0m\x1b[" + std::to_string(v.cursor_row + 1) + ";" + std::to_string(v.cursor_column + 1) + "H";
    // A start line of 20h or more hides the cursor: 0607h shows it, 2000h does not.
    if ((v.cursor_shape >> 8) < 0x20) frame += "\x1b[?25h";
    (void)!write(impl_->tty, frame.data(), frame.size());
}

void TerminalHost::bell() {
    if (impl_->tty >= 0) (void)!write(impl_->tty, "\a", 1);
}

void TerminalHost::delay_ms(unsigned ms) { poll(nullptr, 0, static_cast<int>(ms)); }

std::vector<std::string> TerminalHost::environment() {
    std::vector<std::string> strings;
    for (char** e = environ; e && *e; ++e) strings.emplace_back(*e);
    return strings;
}
