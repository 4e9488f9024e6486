// What the program changes in the terminal that only the terminal itself
// can tell: xterm's cursor style (DECSCUSR) and cursor blinking (mode 12),
// which the cursor shapes change, and its Meta key (modes 1034 and 1036).
// The terminal is asked at the start (DECRQSS, DECRQM), and what it
// answered is put back at the end exactly; what it did not answer is not
// changed where it cannot be put back. The questions end with a device
// attributes question (DA), which every terminal of the VT100 family
// answers, and answers last: once its answer is in, a question not
// answered will not be. Replies are taken only while that answer is owed,
// and only the first for each question, so a reply typed or pasted later
// changes nothing.
#pragma once

#include <optional>
#include <string>

#include "host/keys/key_decoder.h"

class TerminalQueries {
public:
    struct Subjects {
        bool cursor_style = false;  // the program sends DECSCUSR cursor styles
        bool meta = false;          // the terminal has xterm's 8-bit Meta mode
        // The style answer has DECSCUSR 0 and 1 the other way round (kitty's
        // 1 is its configured shape, which 0 gives back).
        bool style_answer_swaps_0_and_1 = false;
    };

    // The questions for the subjects, once (empty when there is nothing to
    // ask or they were asked before).
    std::string questions(Subjects subjects);
    void take(const TerminalReply& reply);
    // The DA answer is still to come.
    bool owed() const { return asked_ && !settled_; }
    // It did not come in time: what was not answered stays unknown.
    void give_up() { settled_ = true; }

    // Once nothing is owed: the bytes that give the terminal the cursor
    // style and blinking it answered (nullopt: the style was not answered).
    std::optional<std::string> cursor_restore() const;
    // Once nothing is owed: the bytes that make Meta send Esc in front of
    // the key, where the terminal said Meta sets the eighth bit instead
    // (Alt-A would type a Latin-1 character), and those that put it back;
    // both empty when there is nothing to switch.
    std::string meta_escape() const;
    std::string meta_restore() const;
    // The longest that cursor_restore() and meta_restore() add to the
    // restore sequence together.
    static constexpr size_t most_restore_bytes = 24;

private:
    bool asked_ = false, settled_ = false;
    Subjects subjects_;
    std::optional<std::string> style_;  // DECSCUSR's answer, e.g. "4 q"
    uint32_t blink_ = 0;                // mode 12's answer (0: none)
    uint32_t eight_bit_meta_ = 0;       // mode 1034's answer
    uint32_t meta_sends_escape_ = 0;    // mode 1036's answer
};
