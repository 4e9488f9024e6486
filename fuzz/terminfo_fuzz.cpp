// Fuzzes the reading of compiled terminfo entries (legacy and 32-bit-number
// forms, with and without the extended part) and everything the program does
// with one: the capabilities and key strings taken from it, a screen drawn
// with them, and each of its strings expanded as a parameterised string with
// the numbers the program passes and with extremes. Nothing may crash, the
// restore sequence must stay within its room, and no expansion may exceed
// its bound.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/terminal_queries.h"
#include "host/terminal/terminal_renderer.h"
#include "host/terminfo/terminal_caps.h"
#include "host/terminfo/terminfo_entry.h"
#include "host/terminfo/terminfo_expand.h"

namespace {

constexpr const char* strings[] = {"cup", "csr", "setaf", "setab", "Ss", "Se", "sgr0", "cnorm", "civis",
                                   "clear", "ind", "bold", "blink", "bel", "smkx", "rmkx", "acsc", "smacs",
                                   "rmacs", "smm", "rmm", "kcuu1", "kf1", "kf10", "kf63", "kent"};

void check(bool ok) {
    if (!ok) std::abort();
}

void expand(std::string_view cap, std::initializer_list<int> parameters) {
    std::optional<std::string> out = terminfo_expand(cap, parameters);
    check(!out || out->size() <= terminfo_max_output);
}

// A small screen, taller than the terminal, with the 16 colours on both
// sides, a scroll, both cursor shapes and the end.
void draw(const TerminalCaps& caps) {
    constexpr uint8_t columns = 16, rows = 5;
    TerminalRenderer renderer(caps, rows - 1, columns);
    ScreenImage image;
    image.columns = columns;
    image.rows = rows;
    image.cells.assign(columns * rows, 0x0720);
    renderer.adopt(image);
    for (int i = 0; i < columns; ++i)
        image.cells[static_cast<size_t>(columns + i)] = static_cast<uint16_t>('a' | (i * 0x11) << 8);
    image.cursor_row = rows - 1;
    image.cursor_column = columns - 1;
    renderer.present(image);
    renderer.scrolled(ScrollEvent{0xB8000, columns, 0, rows - 1, 0, columns - 1, 1, 0x1F});
    image.cursor_shape = 0x0407;
    renderer.present(image);
    const size_t restore = renderer.leave_sequence(image).size() + renderer.restore_sequence().size();
    check(restore + TerminalQueries::most_restore_bytes <= terminfo_restore_bytes);
    renderer.finish(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<TerminfoEntry> entry = TerminfoEntry::parse(bytes);
    if (!entry) return 0;
    for (const char* name : strings) {
        std::optional<std::string_view> value = entry->string(name);
        if (!value) continue;
        expand(*value, {0, 0});
        expand(*value, {24, 79});
        expand(*value, {INT_MIN, -1});
        expand(*value, {INT_MAX, INT_MAX});
    }
    entry->number("colors");
    entry->flag("bce");
    Terminfo terminal{"xterm-256color", std::move(entry)};
    KeyDecoder decoder(terminal);
    const uint8_t keys[] = {0x1b, '[', 'A', 0x1b, 'O', 'P', 0x1b, '[', '2', '1', '~', 'x'};
    decoder.push(keys, sizeof keys);
    DecodedKey key;
    while (decoder.next(key)) {
    }
    terminfo_line_drawing(terminal);
    draw(terminfo_caps(terminal, false, TerminalRules{.drawn_cursor = true}));
    return 0;
}
