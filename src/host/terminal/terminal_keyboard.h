// The keyboard as the terminal delivers it: raw once the program has taken
// the terminal, while the bytes the terminal queued before, in line mode,
// keep the meaning they were typed with (the line mode's translation of
// them undone). Ctrl-Break keys owed by a Break wait here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "host/charset/terminal_cp437.h"
#include "host/terminal/terminal_modes.h"

class TerminalKeyboard {
public:
    bool readable = false;  // keys can be read from the terminal
    bool reading = false;   // the program has read the keyboard: raw mode is its setting
    bool in_lines = false;  // raw mode cannot be had (modes unreadable, or refused): keys come in lines
    TerminalCharset charset;  // the locale's: what typed bytes and glyphs are

    // Keys are the program's input, so the terminal is taken for them.
    bool wants_raw(bool input_console) const { return readable && (input_console || reading); }

    // The terminal keeps its line mode: keys come in lines, translated as
    // the usual line mode does (Enter as LF).
    void read_in_lines();
    // The terminal now queues `ahead.bytes` (taken raw): those still owed
    // from before (unless another reader took some while the program was
    // stopped: the oldest go first), then what came since, with the flags
    // it came with.
    void follow_typed_ahead(const terminal_modes::TypedAhead& ahead);
    // Bytes just read from the terminal, as they were typed.
    void as_typed(uint8_t* bytes, size_t count);

    // A Break with the keyboard as input: the Ctrl-Break key (0000h) goes
    // before the keys the decoder holds, as the PC's BIOS puts it in the
    // ring when the keys are pressed.
    void note_break() { ++breaks_owed_; }
    bool take_break(uint16_t& code);

private:
    // Bytes still to read that were queued in line mode, oldest first, each
    // run with the input flags it was queued with: a take after a stop or a
    // continue adds what was queued since, and keeps what is still owed.
    // (A list: nothing is allocated until a run comes, where a deque takes
    // memory at its construction, in runs that read no key too.)
    std::list<terminal_modes::TypedAhead> cooked_;
    unsigned breaks_owed_ = 0;
};
