/*
 * Hands out the questions for the terminal once, then follows their replies as the key decoder
 * picks them out of the typed bytes. The clock started by ask() bounds the wait in left_ms(),
 * take() notices the last reply, and settle() turns the results into bytes to send and to restore.
 * drain() has a shorter limit of its own.
 */
#include "host/terminal/terminal_answers.h"

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

#include "host/keys/key_decoder.h"
#include "host/terminal/terminal_modes.h"
#include "host/terminal/terminal_renderer.h"
#include "io/clock.h"

namespace {

// The longest wait for the terminal's answers: the first key waits no
// longer for them, and the end no longer for an answer still owed.
constexpr long answer_wait_ms = 1000;
constexpr long answer_drain_ms = 200;

}  // namespace

std::string TerminalAnswers::ask(const KeyDecoder& decoder, TerminalRenderer* renderer) {
    if (asked_) return {};
    // Set before the questions are known, so an empty list is not built again either.
    asked_ = true;
    TerminalQueries::Subjects subjects;
    subjects.cursor_style = renderer != nullptr && renderer->sends_cursor_styles();
    subjects.meta = decoder.xterm_meta_mode();
    subjects.style_answer_swaps_0_and_1 = style_answer_swaps_0_and_1;
    std::string questions = queries_.questions(subjects);
    if (questions.empty()) return {};
    // Held only when a question goes out: without one, no answer would come to end the hold.
    if (subjects.cursor_style) renderer->hold_cursor_styles();
    asked_at_ms_ = monotonic_ms();
    return questions;
}

int TerminalAnswers::left_ms(bool& over) {
    over = false;
    if (!queries_.owed()) return -1;
    // 300 ms after asking, 700 are left; at exactly 1000 the wait is over.
    long long left = answer_wait_ms - (monotonic_ms() - asked_at_ms_);
    if (left > 0) return static_cast<int>(left);
    queries_.give_up();
    over = true;
    return -1;
}

bool TerminalAnswers::take(KeyDecoder& decoder) {
    TerminalReply reply;
    // Noted before the loop, so true marks only the call that settles the last answer.
    bool owed = queries_.owed();
    while (decoder.next_reply(reply)) queries_.take(reply);
    return owed && !queries_.owed();
}

std::string TerminalAnswers::settle(TerminalRenderer* renderer) {
    if (renderer != nullptr) {
        renderer->cursor_styles(queries_.cursor_restore());
    }
    meta_escape_ = queries_.meta_escape();
    meta_restore_ = queries_.meta_restore();
    return meta_escape_;
}

void TerminalAnswers::drain(int fd, KeyDecoder& decoder) {
    if (!queries_.owed() || !terminal_modes::raw_active()) return;  // no clock to read for nothing
    const long long start_ms = monotonic_ms();
    while (queries_.owed() && terminal_modes::raw_active()) {
        // One limit for the whole drain, not for each read: after 150 ms the next poll gets 50.
        long long left = answer_drain_ms - (monotonic_ms() - start_ms);
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        // A signal that interrupts the poll ends the drain too.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        uint8_t bytes[256];
        ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0) break;
        decoder.push(bytes, static_cast<size_t>(n));
        take(decoder);
    }
}
