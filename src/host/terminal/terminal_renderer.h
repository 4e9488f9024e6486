// Mirrors the displayed page of the stand-in's video memory on a terminal,
// sending only what changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/screen_image.h"
#include "host/terminfo/terminal_caps.h"
#include "pc/host.h"

// On a terminal smaller than the text mode it shows a window of the page
// that always holds the cursor (and, where they fit beside it, the rows
// written since the last present). On a terminal without cursor addressing
// it writes the page's rows as plain lines, in order, as the cursor moves
// down them (line mode).
class TerminalRenderer {
public:
    TerminalRenderer(TerminalCaps caps, int terminal_rows, int terminal_columns);

    bool line_mode() const { return line_mode_; }

    // Cursor styles wait until cursor_styles() says how to put the
    // terminal's own style back: with restore (sent at the end once a style
    // was sent), or (nullopt: the terminal did not tell) by the caps'
    // cursor_style_reset, or, where that is empty, not at all: no style is
    // ever sent.
    bool sends_cursor_styles() const { return !line_mode_ && !caps_.cursor_style.empty(); }
    void hold_cursor_styles();
    // The bytes to send for each cell byte, where they are not the UTF-8 of
    // its glyph (a locale of another character set).
    void set_glyphs(const std::array<std::string, 256>& glyphs);
    void cursor_styles(std::optional<std::string> restore);

    // The image the program starts with. The terminal shows something else
    // there (the shell's lines): a cell is drawn only once the program has
    // written it, so what it never touched stays as the user left it.
    void adopt(const ScreenImage& image);
    void resize(int terminal_rows, int terminal_columns);
    // A scroll of a window of the displayed page, before its cells move.
    void scrolled(const ScrollEvent& event);
    void bell();
    // The terminal lost what it showed (after a stop, a resize): the next
    // present draws everything again.
    void redraw();
    // The bytes that bring the terminal to the image (empty when nothing
    // changed), including scrolls and bells since the last present.
    std::string present(const ScreenImage& image);
    // Gives the terminal its own attributes and cursor back.
    std::string restore_sequence() const;
    // At the end, after a present of the same image: the bytes that put the
    // terminal's cursor at the start of a row of its own below everything
    // the program left on the terminal, so the shell's prompt overwrites
    // nothing. Empty when the program never drew.
    std::string finish(const ScreenImage& image);
    // For an end or a stop that comes without a finish (a signal): the
    // bytes that put the cursor where finish() would after a present of
    // the image. They change nothing here.
    std::string leave_sequence(const ScreenImage& image) const;
    // The most that leave_sequence() adds to show a drawn cursor's cell plain.
    static constexpr size_t most_plain_cell_bytes = 48;

private:
    struct Pen {
        int32_t foreground = -1, background = -1;  // colour index 0-15, or 1000000h | RGB
        bool bold = false, blink = false, underline = false;
        bool operator==(const Pen&) const = default;
    };
    static constexpr uint32_t unknown_cell = 0xFFFFFFFF;
    // A cell as shown: its character and attribute, and this bit where it
    // is underlined as the drawn cursor.
    static constexpr uint32_t underlined = 0x10000;

    void reset_geometry(const ScreenImage& image);
    void clear_terminal(uint8_t attribute);
    // The window on a smaller terminal (terminal_window.cpp).
    void place_window(const ScreenImage& image);
    int window_left(const ScreenImage& image, int top, int left) const;
    int cut_numbers(const ScreenImage& image, int top, int left) const;
    bool in_window(int row, int column) const;
    void forget_outside_window();
    struct Cut;
    Cut cut_of(const ScreenImage& image, int row, int from, int to) const;
    void cut_row(const ScreenImage& image, int row, int from, int to);

    bool pen_fits(uint32_t cell) const;
    uint32_t look(const ScreenImage& image, size_t i) const;
    uint32_t windowed(const ScreenImage& image, size_t i, int column) const;
    std::string plain_cell(const ScreenImage& image, int row, int column) const;
    void bridge_gap(const ScreenImage& image, int row, int column);
    void move_to(int row, int column);  // a cell of the page
    void move_to_terminal(int row, int column);
    void set_pen(uint8_t attribute, bool underline = false);
    void paint_background(uint8_t attribute);
    Pen pen_for(uint8_t attribute) const;
    std::string colour_sequence(const std::string& cap, int sgr_base, int32_t colour) const;
    void draw_cursor(const ScreenImage& image);
    void present_cells(const ScreenImage& image);
    bool shows_something(uint16_t cell) const;
    int row_below(const ScreenImage& image) const;

    std::string_view glyph(uint8_t byte) const;

    // Line mode (terminal_line_mode.cpp).
    std::string row_text(const ScreenImage& image, int row) const;
    void update_line(const std::string& text, int column);
    void line_move(int column);
    void next_line();
    void present_lines(const ScreenImage& image);

    TerminalCaps caps_;
    bool line_mode_ = false;
    int terminal_rows_ = 25, terminal_columns_ = 80;
    uint8_t columns_ = 0, rows_ = 0;
    int top_ = 0, left_ = 0;          // the page's cell at the terminal's top-left corner
    std::vector<uint16_t> baseline_;  // memory as adopted
    std::vector<uint16_t> previous_;  // memory at the last present, scrolls applied
    std::vector<uint8_t> written_;    // the program has written the cell
    std::vector<std::string> glyphs_;  // empty: UTF-8
    std::vector<uint8_t> key_line_;   // line mode: the cell holds the function-key line's text
    std::vector<uint32_t> shown_;     // what the terminal shows; unknown_cell if unknown or out of view
    std::array<uint8_t, 16> palette_{};
    bool blink_enabled_ = true;
    bool cleared_ = false;            // the program cleared the whole screen
    uint8_t clear_attribute_ = 0x07;
    std::string pending_;             // scrolls and bells not yet sent
    // Where the window cuts the row being drawn: the columns of its marks
    // and of the cut numbers not shown (-1: none).
    struct Cut {
        int row = -1, left_mark = -1, right_mark = -1, blank_to = -1, blank_from = -1;
    };
    Cut cut_;
    int cursor_row_ = -1, cursor_column_ = -1;  // the terminal's cursor; -1 unknown
    bool pen_known_ = false;
    Pen pen_;
    int cursor_visible_ = -1;         // -1 unknown, 0 hidden, 1 shown
    int style_sent_ = -1;             // DECSCUSR value last sent; -1 none
    bool style_ever_sent_ = false;    // the end must give the terminal its own style back
    bool styles_held_ = false;        // no style until the terminal's own is known
    bool drawn_ = false;              // something was sent

    // Line mode: the terminal's current line shows this row of the page.
    int line_row_ = 0;
    std::string line_text_;           // cell bytes written on the line
    int line_column_ = 0;             // the terminal's cursor on the line
    bool line_detached_ = false;      // the row scrolled away: the line is only ended
};
