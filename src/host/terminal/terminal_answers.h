// What the terminal was asked about itself (cursor shape, Meta), its
// answers read among the keys, and what the program changes after them.
#pragma once

#include <string>

#include "host/terminal/terminal_queries.h"

class KeyDecoder;
class TerminalRenderer;

class TerminalAnswers {
public:
    bool style_answer_swaps_0_and_1 = false;  // the terminal's rule (kitty's)

    // The questions, when the terminal is first taken (empty: none, or
    // asked before); the renderer holds its cursor styles until answered.
    std::string ask(const KeyDecoder& decoder, TerminalRenderer* renderer);
    bool asked() const { return asked_; }

    // Milliseconds the answers may still take (-1: none owed); true in
    // over once the wait has run out, now.
    int left_ms(bool& over);

    // The replies read among the keys: true when the terminal has just
    // answered all it will.
    bool take(KeyDecoder& decoder);

    // What follows from the answers: the renderer's cursor styles, and the
    // bytes to send (Meta switched to Esc in front, where it sets the eighth
    // bit instead).
    std::string settle(TerminalRenderer* renderer);
    // Sent again each time the terminal is taken back after a stop.
    const std::string& meta_escape() const { return meta_escape_; }
    // In the restore sequence of every end and stop.
    const std::string& meta_restore() const { return meta_restore_; }

    // At the end: an answer still owed is read, for a short time, so that
    // it is not left for the shell to read as typed text.
    void drain(int fd, KeyDecoder& decoder);

private:
    TerminalQueries queries_;
    bool asked_ = false;
    long long asked_at_ms_ = 0;
    std::string meta_escape_, meta_restore_;
};
