// Every escape sequence the program sends to the terminal, and what for
// (terminfo capability first; the xterm form in brackets is what is sent to
// a terminal type that has no terminfo entry):
//
//   cup    [CSI row;col H]        move the cursor to a cell that changed, and
//                                 to the BIOS cursor before a wait
//   csr    [CSI top;bottom r]     scroll region around a scroll of the text
//                                 area; set back to the whole terminal after
//   ind    [LF]                   scrolls the region up one line; at the
//                                 terminal's bottom, moves a window of a page
//                                 taller than the terminal down
//   clear  [CSI H CSI 2J]         a clear of the program's whole screen
//                                 clears the whole terminal
//   sgr0   [CSI m]                colours and attributes off: before a pen
//                                 that drops blink or bold, and at the end
//   setaf  [CSI 30-37/90-97 m]    foreground, nearest of the terminal's 16
//   setab  [CSI 40-47/100-107 m]  background, nearest of the terminal's 16
//   CSI 38;2;r;g;b m              foreground in 24-bit colour (COLORTERM
//   CSI 48;2;r;g;b m              truecolor or 24bit), background likewise
//   bold   [CSI 1m]               bright foreground where only 8 colours exist
//   blink  [CSI 5m]               attribute bit 7 with blinking enabled
//   civis  [CSI ?25l]             the hidden cursor shape (start line bit 5)
//   cnorm  [CSI ?25h]             a visible cursor, and at the end (without
//                                 xterm's CSI ?12l: the blinking is left as
//                                 the terminal has it)
//   Ss     [CSI n SP q]           cursor style: 4 underline (normal shape),
//                                 2 block (insert shape); only to terminals
//                                 that take it and, where the host asks the
//                                 terminal first, once it has answered
//          [CSI n SP q CSI ?12h/l]  at the end once a style was sent: the
//                                 style and blinking the terminal answered
//                                 (DECRQSS, DECRQM), or DECSCUSR 0 (the
//                                 terminal's own style) where the host
//                                 says so
//   bel    [BEL]                  the PC's beep
//
// Cell bytes go out as the UTF-8 of their code page 437 glyphs, or, in a
// locale of another character set, as the host's glyph table has them
// (the set's bytes, smacs/rmacs around the line-drawing set's, ASCII
// stand-ins). Nothing else is sent: no alternate screen, no keypad or
// mouse modes; the queries are the host's.
//
// A terminal without cup gets line mode: the glyphs, CR LF between rows,
// BS to step back over a line being edited, BEL. Never an escape sequence.
#include "host/terminal/terminal_renderer.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "host/charset/terminal_cp437.h"
#include "host/terminfo/terminfo_expand.h"
#include "pc/video_modes.h"

namespace {

// clang-format off
// The VGA's 16 text colours, as its DAC holds them after a mode set.
struct Rgb { uint8_t r, g, b; };
constexpr std::array<Rgb, 16> vga_colours = {{
//   r     g     b
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xAA},  // 1 blue
    {0x00, 0xAA, 0x00},  // 2 green
    {0x00, 0xAA, 0xAA},  // 3 cyan
    {0xAA, 0x00, 0x00},  // 4 red
    {0xAA, 0x00, 0xAA},  // 5 magenta
    {0xAA, 0x55, 0x00},  // 6 brown
    {0xAA, 0xAA, 0xAA},  // 7 light grey
    {0x55, 0x55, 0x55},  // 8 dark grey
    {0x55, 0x55, 0xFF},  // 9 light blue
    {0x55, 0xFF, 0x55},  // A light green
    {0x55, 0xFF, 0xFF},  // B light cyan
    {0xFF, 0x55, 0x55},  // C light red
    {0xFF, 0x55, 0xFF},  // D light magenta
    {0xFF, 0xFF, 0x55},  // E yellow
    {0xFF, 0xFF, 0xFF},  // F white
}};
// clang-format on

// A palette register value: bits 0-2 blue, green, red at 2/3, bits 3-5
// blue, green, red at 1/3 intensity.
Rgb palette_rgb(uint8_t value) {
    auto level = [&](int primary, int secondary) {
        return static_cast<uint8_t>(((value >> primary) & 1) * 0xAA + ((value >> secondary) & 1) * 0x55);
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

int nearest_vga_colour(Rgb c) {
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 16; ++i) {
        const Rgb& v = vga_colours[static_cast<size_t>(i)];
        long dr = c.r - v.r, dg = c.g - v.g, db = c.b - v.b;
        long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// VGA colour order is blue, green, red in bits 0-2; ANSI order is red,
// green, blue.
int ansi_of_vga(int vga) { return ((vga & 1) << 2) | (vga & 2) | ((vga & 4) >> 2) | (vga & 8); }

// A string that does not expand for these numbers sends nothing.
std::string param(const std::string& cap, int a) { return terminfo_expand(cap, {a}).value_or(std::string()); }
std::string param(const std::string& cap, int a, int b) { return terminfo_expand(cap, {a, b}).value_or(std::string()); }

constexpr int style_block = 2;
constexpr int style_underline = 4;

// The cursor's shape: the insert shape covers the lower half of the cell
// or more, a block; the normal shape is a line or two at the bottom, an
// underline.
bool block_shape(uint16_t shape) {
    int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
    return start > end || end - start + 1 >= 4;
}

}  // namespace

TerminalRenderer::TerminalRenderer(TerminalCaps caps, int terminal_rows, int terminal_columns)
    : caps_(std::move(caps)),
      line_mode_(caps_.cup.empty()),
      terminal_rows_(std::max(terminal_rows, 1)),
      terminal_columns_(std::max(terminal_columns, 1)) {
    // xterm's cnorm also stops the cursor blinking: the blinking is the
    // terminal's own, which only its answer can put back.
    constexpr std::string_view steady = "\x1b[?12l";
    if (size_t at = caps_.cnorm.find(steady); at != std::string::npos) caps_.cnorm.erase(at, steady.size());
}

void TerminalRenderer::hold_cursor_styles() { styles_held_ = true; }

void TerminalRenderer::set_glyphs(const std::array<std::string, 256>& glyphs) {
    glyphs_.assign(glyphs.begin(), glyphs.end());
}

std::string_view TerminalRenderer::glyph(uint8_t byte) const {
    return glyphs_.empty() ? cp437_glyph(byte) : std::string_view(glyphs_[byte]);
}

void TerminalRenderer::cursor_styles(std::optional<std::string> restore) {
    styles_held_ = false;
    if (restore) {
        caps_.cursor_style_reset = std::move(*restore);
    } else if (caps_.cursor_style_reset.empty()) {
        caps_.cursor_style.clear();
    }
}

void TerminalRenderer::reset_geometry(const ScreenImage& image) {
    columns_ = image.columns;
    rows_ = image.rows;
    size_t count = static_cast<size_t>(columns_) * rows_;
    baseline_.assign(count, 0);
    for (size_t i = 0; i < count && i < image.cells.size(); ++i) baseline_[i] = image.cells[i];
    previous_ = baseline_;
    written_.assign(count, 0);
    key_line_.assign(count, 0);
    shown_.assign(count, unknown_cell);
    top_ = left_ = 0;
}

void TerminalRenderer::adopt(const ScreenImage& image) {
    reset_geometry(image);
    palette_ = image.palette;
    blink_enabled_ = image.blink_enabled;
}

void TerminalRenderer::resize(int terminal_rows, int terminal_columns) {
    terminal_rows_ = std::max(terminal_rows, 1);
    terminal_columns_ = std::max(terminal_columns, 1);
    // Lines already written stay as the terminal wrapped them.
    if (!line_mode_) redraw();
}

void TerminalRenderer::bell() { pending_ += caps_.bel; }

void TerminalRenderer::clear_terminal(uint8_t attribute) {
    set_pen(attribute);
    cleared_ = true;
    clear_attribute_ = attribute;
    std::fill(written_.begin(), written_.end(), 1);
    if (caps_.clear.empty()) {
        // Every cell of the window is drawn over instead.
        std::fill(shown_.begin(), shown_.end(), unknown_cell);
        return;
    }
    pending_ += caps_.clear;
    cursor_row_ = 0;
    cursor_column_ = 0;
    // Erased cells take the pen's background where the terminal does that;
    // elsewhere they are drawn like any other.
    uint32_t blank = caps_.bce ? static_cast<uint32_t>(0x20 | attribute << 8) : unknown_cell;
    std::fill(shown_.begin(), shown_.end(), blank);
    forget_outside_window();
}

void TerminalRenderer::redraw() {
    if (line_mode_) {
        // Back on a line of its own (after a stop, the shell's): the row
        // being edited is written again from its start.
        pending_ += '\r';
        line_text_.clear();
        line_column_ = 0;
        return;
    }
    pen_known_ = false;
    cursor_row_ = cursor_column_ = -1;
    cursor_visible_ = -1;
    style_sent_ = -1;
    if (cleared_) {
        std::string earlier;
        earlier.swap(pending_);
        clear_terminal(clear_attribute_);
        pending_ = earlier + pending_;
    } else {
        std::fill(shown_.begin(), shown_.end(), unknown_cell);
    }
}

void TerminalRenderer::scrolled(const ScrollEvent& e) {
    if (e.columns != columns_ || e.bottom >= rows_ || e.right >= columns_ || e.top > e.bottom || e.left > e.right) return;
    const bool full_width = e.left == 0 && e.right == columns_ - 1;
    const int height = e.bottom - e.top + 1;
    const bool blank = e.lines == 0 || e.lines >= height;
    auto at = [&](int r, int c) { return static_cast<size_t>(r) * columns_ + static_cast<size_t>(c); };
    for (int r = e.top; r <= e.bottom; ++r) {
        for (int c = e.left; c <= e.right; ++c) {
            const bool moved = !blank && r + e.lines <= e.bottom;
            previous_[at(r, c)] = moved ? previous_[at(r + e.lines, c)] : static_cast<uint16_t>(0x20 | e.fill_attribute << 8);
            key_line_[at(r, c)] = moved ? key_line_[at(r + e.lines, c)] : 0;
        }
    }
    const bool whole_screen = blank && full_width && e.top == 0 && e.bottom >= rows_ - 2;
    if (line_mode_) {
        if (whole_screen) {
            // A new screen starts on a line of its own.
            if (line_column_ > 0 || !line_text_.empty() || line_detached_) next_line();
            line_row_ = 0;
        } else if (line_row_ >= e.top && line_row_ <= e.bottom) {
            if (blank) {
                line_detached_ = true;
            } else if (line_row_ - e.lines >= e.top) {
                line_row_ -= e.lines;
            } else {
                line_row_ = e.top - 1;
                line_detached_ = true;
            }
        }
        return;
    }
    if (whole_screen) {
        // The program cleared its screen (the text area, or every row).
        clear_terminal(e.fill_attribute);
        return;
    }
    // The part of the window in view.
    const int first = std::max<int>(e.top, top_), last = std::min<int>(e.bottom, top_ + terminal_rows_ - 1);
    if (blank || !full_width || first > last || e.lines > last - first || caps_.csr.empty() || caps_.ind.empty()) {
        // The cells move in memory; the next present redraws what changed.
        for (int r = e.top; r <= e.bottom; ++r)
            for (int c = e.left; c <= e.right; ++c) written_[at(r, c)] = 1;
        return;
    }
    pending_ += param(caps_.csr, first - top_, last - top_);
    cursor_row_ = cursor_column_ = -1;  // the region's setting homes the cursor
    move_to_terminal(last - top_, 0);
    if (caps_.bce) set_pen(e.fill_attribute);
    for (int i = 0; i < e.lines; ++i) pending_ += caps_.ind;
    pending_ += param(caps_.csr, 0, terminal_rows_ - 1);
    cursor_row_ = cursor_column_ = -1;
    const uint32_t erased = caps_.bce ? static_cast<uint32_t>(0x20 | e.fill_attribute << 8) : unknown_cell;
    for (int r = e.top; r <= e.bottom; ++r) {
        for (int c = 0; c < columns_; ++c) {
            if (r + e.lines <= e.bottom) {
                // What the terminal moved up shows there; what came from
                // below the window is not shown yet.
                shown_[at(r, c)] = r + e.lines <= last ? shown_[at(r + e.lines, c)] : unknown_cell;
                written_[at(r, c)] = written_[at(r + e.lines, c)];
            } else {
                shown_[at(r, c)] = erased;
                written_[at(r, c)] = 1;
            }
        }
    }
    forget_outside_window();
}

bool TerminalRenderer::pen_fits(uint32_t cell) const {
    if (!pen_known_) return false;
    Pen want = pen_for(static_cast<uint8_t>(cell >> 8));
    want.underline = (cell & underlined) != 0;
    // A blank shows the background only, but an underline too.
    if (blank_cell(static_cast<uint16_t>(cell)) && !want.underline)
        return !pen_.underline && want.background == pen_.background;
    return want == pen_;
}

// The cell as the window shows it (cut_row() told about its row).
uint32_t TerminalRenderer::windowed(const ScreenImage& image, size_t i, int column) const {
    uint32_t shown = look(image, i);
    const bool cursor = cut_.row == image.cursor_row && column == image.cursor_column;
    const auto attribute = static_cast<uint32_t>(shown & 0xFF00);
    if (column <= cut_.blank_to || (cut_.blank_from >= 0 && column >= cut_.blank_from)) shown = 0x20 | attribute;
    if (!cursor && column == cut_.left_mark) shown = 0x11 | attribute;   // the triangle pointing left
    if (!cursor && column == cut_.right_mark) shown = 0x10 | attribute;  // and right
    return shown;
}

// The cell as the terminal is to show it: with a drawn cursor, the cursor's
// cell underlined, or (the insert shape, or no underline) in its colours
// reversed.
uint32_t TerminalRenderer::look(const ScreenImage& image, size_t i) const {
    const uint16_t cell = i < image.cells.size() ? image.cells[i] : 0x0720;
    if (!caps_.drawn_cursor || (image.cursor_shape >> 8) & 0x20 || image.cursor_row >= rows_ ||
        image.cursor_column >= columns_ || i != static_cast<size_t>(image.cursor_row) * columns_ + image.cursor_column)
        return cell;
    if (!block_shape(image.cursor_shape) && !caps_.smul.empty()) return cell | underlined;
    const auto attribute = static_cast<uint8_t>(cell >> 8);
    const auto reversed = static_cast<uint16_t>((attribute & 0x07) << 4 | ((attribute >> 4) & 0x07));
    return static_cast<uint16_t>((cell & 0xFF) | reversed << 8);
}

void TerminalRenderer::paint_background(uint8_t attribute) {
    Pen want = pen_for(attribute);
    pending_ += colour_sequence(caps_.setab, 48, want.background);
    pen_.background = want.background;
}

void TerminalRenderer::bridge_gap(const ScreenImage& image, int row, int column) {
    // A few cells short of the cell to draw on the same row, writing the
    // cells between again (unchanged, in the pen already set) is shorter
    // than a cursor move.
    constexpr int widest_gap = 4;
    const int terminal_row = row - top_, terminal_column = column - left_;
    if (cursor_row_ != terminal_row || cursor_column_ < 0 || cursor_column_ >= terminal_column ||
        terminal_column - cursor_column_ > widest_gap || !pen_known_)
        return;
    size_t row_start = static_cast<size_t>(row) * columns_;
    for (int c = cursor_column_ + left_; c < column; ++c) {
        size_t i = row_start + static_cast<size_t>(c);
        if (!written_[i] || shown_[i] != image.cells[i] || !pen_fits(image.cells[i])) return;
    }
    for (int c = cursor_column_ + left_; c < column; ++c)
        pending_ += glyph(static_cast<uint8_t>(image.cells[row_start + static_cast<size_t>(c)]));
    cursor_column_ = terminal_column;
}

void TerminalRenderer::move_to(int row, int column) { move_to_terminal(row - top_, column - left_); }

void TerminalRenderer::move_to_terminal(int row, int column) {
    if (cursor_row_ == row && cursor_column_ == column) return;
    pending_ += param(caps_.cup, row, column);
    cursor_row_ = row;
    cursor_column_ = column;
}

TerminalRenderer::Pen TerminalRenderer::pen_for(uint8_t attribute) const {
    bool loaded = std::any_of(palette_.begin(), palette_.end(), [](uint8_t v) { return v != 0; });
    auto colour = [&](int index) -> int32_t {
        // Not loaded: the registers of a colour text mode on a 350/400-line display.
        Rgb rgb = palette_rgb(loaded ? palette_[static_cast<size_t>(index)] : palette_350_line[index]);
        if (caps_.truecolour) return 0x1000000 | rgb.r << 16 | rgb.g << 8 | rgb.b;
        return ansi_of_vga(nearest_vga_colour(rgb));
    };
    Pen pen;
    pen.foreground = colour(attribute & 0x0F);
    pen.background = colour(blink_enabled_ ? (attribute >> 4) & 7 : attribute >> 4);
    pen.blink = blink_enabled_ && (attribute & 0x80);
    if (!caps_.truecolour && caps_.colours < 16) {
        // Eight colours: the bright half of the foregrounds through bold,
        // bright backgrounds as their dark ones.
        pen.bold = pen.foreground >= 8;
        pen.foreground &= 7;
        pen.background &= 7;
    }
    return pen;
}

std::string TerminalRenderer::colour_sequence(const std::string& cap, int sgr_base, int32_t colour) const {
    if (colour & 0x1000000) {
        char text[32];
        snprintf(text, sizeof text, "\x1b[%d;2;%d;%d;%dm", sgr_base, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF,
                 colour & 0xFF);
        return text;
    }
    return param(cap, colour);
}

void TerminalRenderer::set_pen(uint8_t attribute, bool underline) {
    Pen want = pen_for(attribute);
    want.underline = underline;
    if (pen_known_ && want == pen_) return;
    if (!pen_known_ || (pen_.blink && !want.blink) || (pen_.bold && !want.bold) || (pen_.underline && !want.underline)) {
        pending_ += caps_.sgr0;
        pen_ = Pen{};
        pen_known_ = true;
    }
    if (want.bold && !pen_.bold) pending_ += caps_.bold;
    if (want.underline && !pen_.underline) pending_ += caps_.smul;
    if (want.blink && !pen_.blink) pending_ += caps_.blink;
    if (want.foreground != pen_.foreground) pending_ += colour_sequence(caps_.setaf, 38, want.foreground);
    if (want.background != pen_.background) pending_ += colour_sequence(caps_.setab, 48, want.background);
    pen_ = want;
}

void TerminalRenderer::draw_cursor(const ScreenImage& image) {
    const bool hidden = (image.cursor_shape >> 8) & 0x20 || !in_window(image.cursor_row, image.cursor_column);
    if (hidden) {
        if (cursor_visible_ != 0) pending_ += caps_.civis;
        cursor_visible_ = 0;
        return;
    }
    if (caps_.drawn_cursor) {
        // Its cell shows it: the terminal's own is hidden.
        if (cursor_visible_ != 0) pending_ += caps_.civis;
        cursor_visible_ = 0;
        return;
    }
    move_to(image.cursor_row, image.cursor_column);
    int style = block_shape(image.cursor_shape) ? style_block : style_underline;
    if (style != style_sent_ && !caps_.cursor_style.empty() && !styles_held_) {
        pending_ += param(caps_.cursor_style, style);
        style_sent_ = style;
        style_ever_sent_ = true;
    }
    if (cursor_visible_ != 1) pending_ += caps_.cnorm;
    cursor_visible_ = 1;
}

std::string TerminalRenderer::present(const ScreenImage& image) {
    if (line_mode_) {
        present_lines(image);
    } else {
        present_cells(image);
    }
    std::string out;
    out.swap(pending_);
    if (!out.empty()) drawn_ = true;
    return out;
}

void TerminalRenderer::present_cells(const ScreenImage& image) {
    if (image.columns != columns_ || image.rows != rows_) {
        // A mode set blanks the screen.
        reset_geometry(image);
        clear_terminal(0x07);
    }
    if (image.palette != palette_ || image.blink_enabled != blink_enabled_) {
        // Every colour may have changed.
        palette_ = image.palette;
        blink_enabled_ = image.blink_enabled;
        std::fill(shown_.begin(), shown_.end(), unknown_cell);
        pen_known_ = false;
    }
    place_window(image);
    const int rows = std::min<int>(rows_, top_ + terminal_rows_);
    const int columns = std::min<int>(columns_, left_ + terminal_columns_);
    for (int r = top_; r < rows; ++r) {
        cut_row(image, r, left_, columns - 1);
        for (int c = left_; c < columns; ++c) {
            size_t i = static_cast<size_t>(r) * columns_ + static_cast<size_t>(c);
            const uint16_t cell = i < image.cells.size() ? image.cells[i] : 0x0720;
            if (!written_[i]) {
                if (cell == baseline_[i]) continue;  // nor is a drawn cursor drawn there
                written_[i] = 1;
            }
            const uint32_t want = windowed(image, i, c);
            if (shown_[i] == want) continue;
            bridge_gap(image, r, c);
            move_to(r, c);
            if (!pen_fits(want)) {
                const auto attribute = static_cast<uint8_t>(want >> 8);
                if (blank_cell(cell) && pen_known_ && !pen_.underline && !(want & underlined)) {
                    paint_background(attribute);
                } else {
                    set_pen(attribute, (want & underlined) != 0);
                }
            }
            pending_ += glyph(static_cast<uint8_t>(want));
            shown_[i] = want;
            // At the terminal's last column the cursor waits to wrap: where
            // it is then differs between terminals.
            const int next = c - left_ + 1;
            cursor_column_ = next < terminal_columns_ ? next : -1;
            if (cursor_column_ < 0) cursor_row_ = -1;
        }
    }
    for (size_t i = 0; i < previous_.size(); ++i) previous_[i] = i < image.cells.size() ? image.cells[i] : 0x0720;
    draw_cursor(image);
}

std::string TerminalRenderer::restore_sequence() const {
    if (line_mode_) return {};
    // The style last: with it comes the blinking.
    std::string s = caps_.sgr0 + caps_.cnorm;
    if (style_ever_sent_) s += caps_.cursor_style_reset;
    return s;
}

bool TerminalRenderer::shows_something(uint16_t cell) const {
    const auto attribute = static_cast<uint8_t>(cell >> 8);
    const int background = blink_enabled_ ? (attribute >> 4) & 7 : attribute >> 4;
    return !blank_cell(cell) || background != 0;
}

std::string TerminalRenderer::finish(const ScreenImage& image) {
    if (!drawn_) return {};
    if (line_mode_) {
        // The rows below the cursor that hold something, then a line end.
        int last = line_row_;
        for (int r = line_row_ + 1; r < rows_; ++r)
            if (!row_text(image, r).empty()) last = r;
        while (line_row_ < last) {
            if (!line_detached_) update_line(row_text(image, line_row_), -1);
            next_line();
            ++line_row_;
        }
        if (!line_detached_) update_line(row_text(image, line_row_), -1);
        if (line_column_ > 0 || !line_text_.empty() || line_detached_) next_line();
        ++line_row_;
    } else {
        if (caps_.drawn_cursor && in_window(image.cursor_row, image.cursor_column)) {
            // The drawn cursor's cell back as it is.
            size_t i = static_cast<size_t>(image.cursor_row) * columns_ + image.cursor_column;
            if (i < shown_.size() && shown_[i] != unknown_cell && i < image.cells.size() && shown_[i] != image.cells[i]) {
                move_to(image.cursor_row, image.cursor_column);
                set_pen(static_cast<uint8_t>(image.cells[i] >> 8));
                pending_ += glyph(static_cast<uint8_t>(image.cells[i]));
                shown_[i] = image.cells[i];
                cursor_row_ = cursor_column_ = -1;
            }
        }
        const int below = row_below(image);
        if (below < terminal_rows_) {
            move_to_terminal(below, 0);
        } else {
            // Under the terminal's last row: it scrolls.
            move_to_terminal(terminal_rows_ - 1, 0);
            for (int i = terminal_rows_ - 1; i < below; ++i) pending_ += "\r\n";
        }
        cursor_row_ = cursor_column_ = -1;
    }
    std::string out;
    out.swap(pending_);
    return out;
}

// The terminal's row below everything the program left in the window and
// below the cursor's row (the terminal's height when that is under its last
// row).
int TerminalRenderer::row_below(const ScreenImage& image) const {
    int last = -1;
    for (int r = top_; r < rows_ && r < top_ + terminal_rows_; ++r) {
        for (int c = left_; c < columns_ && c < left_ + terminal_columns_; ++c) {
            size_t i = static_cast<size_t>(r) * columns_ + static_cast<size_t>(c);
            if (written_[i] && i < image.cells.size() && shows_something(image.cells[i])) last = r;
        }
    }
    int cursor = std::clamp<int>(image.cursor_row, top_, std::min<int>(rows_, top_ + terminal_rows_) - 1);
    return std::min(std::max(last + 1, cursor + (image.cursor_column > left_ ? 1 : 0)) - top_, terminal_rows_);
}

std::string TerminalRenderer::leave_sequence(const ScreenImage& image) const {
    if (!drawn_) return {};
    if (line_mode_) return line_column_ > 0 || !line_text_.empty() || line_detached_ ? "\r\n" : "";
    const int below = row_below(image);
    std::string s = plain_cell(image, image.cursor_row, image.cursor_column);
    s += param(caps_.cup, std::min(below, terminal_rows_ - 1), 0);
    if (below >= terminal_rows_) s += "\r\n";  // under the last row: the terminal scrolls
    return s;
}

// The bytes that show a cell as it is where the drawn cursor shows it
// otherwise (empty elsewhere); the pen they leave is unknown.
std::string TerminalRenderer::plain_cell(const ScreenImage& image, int row, int column) const {
    if (!caps_.drawn_cursor || !in_window(row, column)) return {};
    size_t i = static_cast<size_t>(row) * columns_ + static_cast<size_t>(column);
    if (i >= shown_.size() || i >= image.cells.size() || shown_[i] == unknown_cell || shown_[i] == image.cells[i]) return {};
    Pen pen = pen_for(static_cast<uint8_t>(image.cells[i] >> 8));
    std::string s = param(caps_.cup, row - top_, column - left_) + caps_.sgr0;
    if (pen.bold) s += caps_.bold;
    if (pen.blink) s += caps_.blink;
    s += colour_sequence(caps_.setaf, 38, pen.foreground) + colour_sequence(caps_.setab, 48, pen.background);
    s.append(glyph(static_cast<uint8_t>(image.cells[i])));
    // Too long for the room an end by a signal has: the cell stays marked.
    return s.size() <= most_plain_cell_bytes ? s : std::string();
}
