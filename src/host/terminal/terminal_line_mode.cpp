// Line mode, for a terminal without cursor addressing: the rows down to the
// cursor's written as lines, the line being edited brought up to date with
// BS, CR and its glyphs.
#include <algorithm>
#include <string>

#include "host/terminal/terminal_renderer.h"

// Line mode: the row as cell bytes, without the blanks at its end, and
// without the function-key line's cells.
std::string TerminalRenderer::row_text(const ScreenImage& image, int row) const {
    std::string text;
    if (row < 0 || row >= rows_) return text;
    for (int c = 0; c < columns_; ++c) {
        size_t i = static_cast<size_t>(row) * columns_ + static_cast<size_t>(c);
        auto ch = static_cast<uint8_t>(i < image.cells.size() && !key_line_[i] ? image.cells[i] : 0x20);
        text += static_cast<char>(ch == 0x00 ? 0x20 : ch);
    }
    while (!text.empty() && blank_cell(static_cast<uint8_t>(text.back()))) text.pop_back();
    return text;
}

namespace {
char line_cell(const std::string& text, size_t i) { return i < text.size() ? text[i] : ' '; }
}  // namespace

// Brings the terminal's line from what it shows to the text, writing from
// the first cell that differs, and leaves its cursor at the column (-1:
// wherever the writing left it, for a line about to end).
void TerminalRenderer::update_line(const std::string& text, int column) {
    const size_t length = std::max(line_text_.size(), text.size());
    size_t first = 0;
    while (first < length && line_cell(line_text_, first) == line_cell(text, first)) ++first;
    if (first < length) {
        line_move(static_cast<int>(first));
        for (size_t i = first; i < length; ++i) pending_ += glyph(static_cast<uint8_t>(line_cell(text, i)));
        line_column_ = static_cast<int>(length);
        line_text_ = text;
    }
    if (column >= 0) line_move(column);
}

// Back with BS (or CR and writing again what the line shows, where that is
// shorter), forward by writing again what the line shows.
void TerminalRenderer::line_move(int column) {
    if (column < line_column_) {
        if (line_column_ - column <= column) {
            pending_.append(static_cast<size_t>(line_column_ - column), '\b');
            line_column_ = column;
            return;
        }
        pending_ += '\r';
        line_column_ = 0;
    }
    for (int i = line_column_; i < column; ++i)
        pending_ += glyph(static_cast<uint8_t>(line_cell(line_text_, static_cast<size_t>(i))));
    line_column_ = column;
}

void TerminalRenderer::next_line() {
    pending_ += "\r\n";
    line_text_.clear();
    line_column_ = 0;
    line_detached_ = false;
}

// The rows down to the cursor's, each finished before the next begins.
void TerminalRenderer::present_lines(const ScreenImage& image) {
    if (image.columns != columns_ || image.rows != rows_) {
        reset_geometry(image);
        if (line_column_ > 0 || !line_text_.empty()) next_line();
        line_row_ = 0;
    }
    // The function-key line: cells of the page's last row that change with
    // the cursor elsewhere. Line mode never shows them, also once a scroll
    // has moved them up; a text written there at the cursor (the exit
    // prompt over the key line) is shown.
    const size_t last_row = static_cast<size_t>(rows_ - 1) * columns_;
    for (size_t i = last_row; i < last_row + columns_ && i < image.cells.size(); ++i) {
        if (image.cells[i] != previous_[i]) key_line_[i] = image.cursor_row != rows_ - 1;
        previous_[i] = image.cells[i];
    }
    const int target = std::min<int>(image.cursor_row, rows_ - 1);
    if (target < line_row_ || (line_detached_ && target == line_row_)) {
        // Up the page: the terminal cannot go back, so a new line.
        if (line_column_ > 0 || !line_text_.empty() || line_detached_) next_line();
        line_row_ = target;
    }
    while (line_row_ < target) {
        if (!line_detached_) update_line(row_text(image, line_row_), -1);
        next_line();
        ++line_row_;
    }
    update_line(row_text(image, target), image.cursor_column);
}
