#include "host/terminal/terminal_queries.h"

#include "host/terminal/terminal_renderer.h"
#include "host/terminfo/terminal_caps.h"
#include "host/terminfo/terminfo_expand.h"

namespace {

// The restore sequence an end by a signal writes as it stands: the drawn
// cursor's cell shown plain, the cursor's move off the screen (a cup and
// CR LF), sgr0, cnorm, the cursor style's reset (each at most
// terminfo_restore_part_room), and what the terminal's answers put back
// (its own cursor style instead of the reset, and Meta).
static_assert(TerminalRenderer::most_plain_cell_bytes + terminfo_max_output + 2 + 3 * terminfo_restore_part_room +
                  TerminalQueries::most_restore_bytes <=
              terminfo_restore_bytes);

constexpr uint32_t blink_mode = 12;
constexpr uint32_t eight_bit_meta_mode = 1034;
constexpr uint32_t meta_sends_escape_mode = 1036;

// DECRPM values.
constexpr uint32_t mode_set = 1, mode_reset = 2;

// DECSCUSR's setting as DECRQSS gives it: digits, then " q".
bool cursor_style_setting(const std::string& text) {
    if (text.size() < 3 || text.size() > 4 || text.compare(text.size() - 2, 2, " q") != 0) return false;
    for (size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

std::string private_mode(uint32_t mode, bool set) { return "\x1b[?" + std::to_string(mode) + (set ? "h" : "l"); }

}  // namespace

std::string TerminalQueries::questions(Subjects subjects) {
    if (asked_ || (!subjects.cursor_style && !subjects.meta)) return {};
    asked_ = true;
    subjects_ = subjects;
    std::string ask;
    if (subjects.cursor_style) ask += "\x1bP$q q\x1b\\\x1b[?12$p";
    if (subjects.meta) ask += "\x1b[?1034$p\x1b[?1036$p";
    return ask + "\x1b[c";
}

void TerminalQueries::take(const TerminalReply& reply) {
    if (!owed()) return;
    switch (reply.kind) {
    case TerminalReply::Kind::Attributes:
        settled_ = true;
        break;
    case TerminalReply::Kind::Setting:
        if (subjects_.cursor_style && !style_ && cursor_style_setting(reply.setting)) style_ = reply.setting;
        break;
    case TerminalReply::Kind::Mode: {
        uint32_t* answer = nullptr;
        if (reply.mode == blink_mode && subjects_.cursor_style) answer = &blink_;
        if (reply.mode == eight_bit_meta_mode && subjects_.meta) answer = &eight_bit_meta_;
        if (reply.mode == meta_sends_escape_mode && subjects_.meta) answer = &meta_sends_escape_;
        if (answer != nullptr && *answer == 0) *answer = reply.value;
        break;
    }
    }
}

std::optional<std::string> TerminalQueries::cursor_restore() const {
    if (!settled_ || !style_) return std::nullopt;
    std::string style = *style_;
    if (subjects_.style_answer_swaps_0_and_1 && style.size() == 3 && (style[0] == '0' || style[0] == '1'))
        style[0] = style[0] == '0' ? '1' : '0';
    std::string restore = "\x1b[" + style;
    // The blinking after the style, which sets it too.
    if (blink_ == mode_set || blink_ == mode_reset) restore += private_mode(blink_mode, blink_ == mode_set);
    return restore;
}

std::string TerminalQueries::meta_escape() const {
    if (!settled_ || eight_bit_meta_ != mode_set || meta_sends_escape_ != mode_reset) return {};
    return private_mode(meta_sends_escape_mode, true);
}

std::string TerminalQueries::meta_restore() const {
    if (meta_escape().empty()) return {};
    return private_mode(meta_sends_escape_mode, false);
}
