// dmsconv-keycodes: shows the bytes each key sends on this terminal and the
// BIOS key code (AH scan code, AL character) that dmsconv makes of it. For
// terminals nobody has tried the program on yet.
//
// Press keys; q, or Ctrl-D twice in a row, quits. The terminal is always
// given back as it was, also when the tool is interrupted or killed.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/keys/key_decoder.h"
#include "host/terminal/terminal_modes.h"
#include "host/terminal/terminal_signals.h"

namespace {

void say(const std::string& text) {
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    fputs(crlf.c_str(), stdout);
    fflush(stdout);
}

std::string hex_bytes(const std::string& bytes) {
    std::string text;
    char one[4];
    for (unsigned char b : bytes) {
        snprintf(one, sizeof one, "%02x ", b);
        text += one;
    }
    return text;
}

// -h and -V answer, any other argument that begins with '-' is refused, as
// dmsconv does; -1 when the tool is to run.
int answer_command_line(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--") break;
        if (argument == "-h" || argument == "--help") {
            fputs("Usage: dmsconv-keycodes\n"
                  "Shows the bytes each key sends and the PC key code dmsconv makes of them.\n"
                  "Press keys; q, or Ctrl-D twice, quits.\n"
                  "\n"
                  "The whole manual: man dmsconv-keycodes\n",
                  stdout);
            return 0;
        }
        if (argument == "-V" || argument == "--version") {
            fputs("dmsconv-keycodes " DMSCONV_VERSION "\n", stdout);
            return 0;
        }
        if (argument.size() > 1 && argument[0] == '-') {
            fprintf(stderr,
                    "dmsconv-keycodes: unrecognized option '%s'\n"
                    "Try 'dmsconv-keycodes --help' for more information.\n",
                    argv[i]);
            return 2;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (int status = answer_command_line(argc, argv); status >= 0) return status;
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        fprintf(stderr, "dmsconv-keycodes: no terminal to read keys from\n");
        return 1;
    }
    termios found{};
    if (tcgetattr(tty, &found) != 0) {
        fprintf(stderr, "dmsconv-keycodes: not a terminal\n");
        return 1;
    }
    terminal_signals::install(true);
    terminal_modes::own_terminal(tty, &found);
    if (!terminal_modes::enter_raw()) {
        fprintf(stderr, "dmsconv-keycodes: run it in the foreground\n");
        return 1;
    }
    const char* term = getenv("TERM");
    KeyDecoder decoder(term != nullptr ? term : "");
    say(std::string("TERM=") + (term != nullptr ? term : "") + "; press keys, q or Ctrl-D twice to quit\n");

    std::string bytes;  // what came since the last decoded key
    int ctrl_d = 0;
    bool quit = false;
    while (!quit) {
        pollfd fds[2] = {{tty, POLLIN, 0}, {terminal_signals::wake_fd(), POLLIN, 0}};
        int ready = poll(fds, 2, decoder.pending_ms());
        terminal_signals::Event event{};
        while (terminal_signals::next_event(event)) {
            if (event == terminal_signals::Event::Continued) terminal_modes::enter_raw();
            if (event == terminal_signals::Event::Break) say("(SIGINT)\n");
        }
        if (ready == 0) decoder.expire();
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[64];
            ssize_t n = read(tty, buffer, sizeof buffer);
            if (n <= 0) break;  // the terminal went away
            bytes.append(buffer, static_cast<size_t>(n));
            decoder.push(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n));
        }
        DecodedKey key;
        while (decoder.next(key)) {
            // Keys that came in one read share its bytes: the first shows them.
            std::string line = hex_bytes(bytes);
            if (line.size() < 24) line.resize(24, ' ');
            char code[48];
            if (key.kind == DecodedKey::Kind::Refused) {
                snprintf(code, sizeof code, "-> refused (no code page 437 byte)\n");
            } else {
                snprintf(code, sizeof code, "-> %04Xh\n", key.code);
            }
            bytes.clear();
            say(line + code);
            if (key.kind != DecodedKey::Kind::Key) continue;
            ctrl_d = key.code == 0x2004 ? ctrl_d + 1 : 0;
            if (key.code == 0x1071 || ctrl_d == 2) quit = true;
        }
        if (decoder.pending_ms() < 0 && !bytes.empty()) {
            say(hex_bytes(bytes) + "-> no key\n");
            bytes.clear();
        }
    }
    terminal_modes::give_back();
    close(tty);
    return 0;
}
