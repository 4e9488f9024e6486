#include "host/terminal/terminal_keyboard.h"

#include <cstdint>

namespace {

// The keyboard's own bytes from those the terminal queued in line mode
// with these input flags: ICRNL made a typed CR (Enter) a LF, INLCR the
// other way round. IGNCR dropped the CRs, which no translation brings back.
uint8_t typed_byte(uint8_t byte, tcflag_t flags) {
    if (flags & IGNCR) return byte;
    if ((flags & ICRNL) && byte == '\n') return '\r';
    if ((flags & INLCR) && byte == '\r') return '\n';
    return byte;
}

}  // namespace

void TerminalKeyboard::read_in_lines() {
    in_lines = true;
    cooked_.assign(1, {SIZE_MAX, ICRNL});
}

void TerminalKeyboard::follow_typed_ahead(const terminal_modes::TypedAhead& ahead) {
    size_t owed = 0;
    for (const auto& run : cooked_) owed += run.bytes;
    for (; owed > ahead.bytes; cooked_.pop_front()) {
        size_t gone = owed - ahead.bytes;
        if (gone < cooked_.front().bytes) {
            cooked_.front().bytes -= gone;
            owed = ahead.bytes;
            break;
        }
        owed -= cooked_.front().bytes;
    }
    if (ahead.bytes > owed) cooked_.push_back({ahead.bytes - owed, ahead.input_flags});
}

void TerminalKeyboard::as_typed(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count && !cooked_.empty(); ++i) {
        bytes[i] = typed_byte(bytes[i], cooked_.front().input_flags);
        if (--cooked_.front().bytes == 0) cooked_.pop_front();
    }
}

bool TerminalKeyboard::take_break(uint16_t& code) {
    if (breaks_owed_ == 0) return false;
    --breaks_owed_;
    code = 0x0000;
    return true;
}
