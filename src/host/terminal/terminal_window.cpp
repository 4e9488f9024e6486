// The window a terminal smaller than the PC's screen shows of it: which
// rows and columns are in view, how the window follows the cursor and the
// text being written, and where its edges cut a row (marks at the edge, a
// number the edge would cut left out).
#include <algorithm>

#include "host/terminal/terminal_renderer.h"

bool TerminalRenderer::in_window(int row, int column) const {
    return row >= top_ && row < top_ + terminal_rows_ && row < rows_ && column >= left_ &&
           column < left_ + terminal_columns_ && column < columns_;
}

void TerminalRenderer::forget_outside_window() {
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c)
            if (!in_window(r, c)) shown_[static_cast<size_t>(r) * columns_ + static_cast<size_t>(c)] = unknown_cell;
}

// Sideways: the text just written on the cursor's row (a prompt, a
// message) is shown from its start where it fits, with the cursor where it
// is shown; otherwise the window keeps the cursor in view, moving in steps
// of half its width so that typing along a row does not shift it at every
// key. A hidden cursor is not followed: its column says nothing of where
// the text is.
// How many rows of the window from top and left would not show a number
// that is on them.
int TerminalRenderer::cut_numbers(const ScreenImage& image, int top, int left) const {
    int count = 0;
    for (int r = top; r < rows_ && r < top + terminal_rows_; ++r) {
        const Cut cut = cut_of(image, r, left, left + terminal_columns_ - 1);
        if (cut.blank_to >= 0 || cut.blank_from >= 0) ++count;
    }
    return count;
}

int TerminalRenderer::window_left(const ScreenImage& image, int top, int left) const {
    const int w = terminal_columns_;
    const bool hidden = (image.cursor_shape >> 8) & 0x20;
    const int cursor = std::min<int>(image.cursor_column, columns_ - 1);
    // The row's text from its first cell that shows something to the last
    // cell written since the last present.
    int start = -1, end = -1, last_shown = -1;
    auto written_text = [&](int row) {
        start = end = last_shown = -1;
        for (int c = 0; c < columns_; ++c) {
            size_t i = static_cast<size_t>(row) * columns_ + static_cast<size_t>(c);
            if (i >= image.cells.size()) break;
            if (!blank_cell(image.cells[i])) {
                if (start < 0) start = c;
                last_shown = c;
            }
            if (image.cells[i] != previous_[i]) end = c;
        }
    };
    const int cursor_row = std::min<int>(image.cursor_row, rows_ - 1);
    written_text(cursor_row);
    // The cursor's row, whole with the cursor where it fits: from its start
    // (after a resize too, when nothing was written), or further left where
    // that shows whole a number the window would cut on another row.
    if (!hidden && start >= 0 && std::max(last_shown, cursor) - std::min(start, cursor) + 1 <= w) {
        const int first = std::min(start, cursor), last = std::max(last_shown, cursor);
        const bool in_view = first >= left && last < left + w;
        int best = std::clamp(in_view ? left : first, 0, columns_ - w), fewest = cut_numbers(image, top, best);
        for (int l = std::min(first, columns_ - w); l >= std::max(0, last - w + 1) && fewest > 0; --l) {
            const int cut = cut_numbers(image, top, l);
            if (cut < fewest) {
                best = l;
                fewest = cut;
            }
        }
        return best;
    }
    // A hidden cursor left on a row of its own: the text written last is
    // on a row above it.
    int written_row = cursor_row;
    for (int row = cursor_row - 1; hidden && end < 0 && row >= 0 && row >= cursor_row - 2; --row) {
        written_text(row);
        written_row = row;
    }
    if (end >= 0 && start >= 0 && start <= end) {
        int first = start, last = end;
        if (!hidden) {
            first = std::min(first, cursor);
            last = std::max(last, cursor);
        }
        if (last - first + 1 <= w) {
            // From the text's start: the most room for typing on.
            if (first < left || last >= left + w) left = first;
            return std::clamp(left, 0, columns_ - w);
        }
        if (hidden) {
            // Too long: from its start, but where it ends in a number (a
            // result), that number whole.
            bool number = false;
            const size_t row = static_cast<size_t>(written_row) * columns_;
            for (int c = end; c >= 0 && !blank_cell(image.cells[row + static_cast<size_t>(c)]); --c) {
                const auto ch = static_cast<uint8_t>(image.cells[row + static_cast<size_t>(c)]);
                number = number || (ch >= '0' && ch <= '9');
            }
            return std::clamp(number ? end - w + 1 : start, 0, columns_ - w);
        }
    }
    if (!hidden && (cursor < left || cursor >= left + w)) left = cursor - w / 2;
    return std::clamp(left, 0, columns_ - w);
}

// The window follows the cursor, moving no further than it must: down
// when the cursor goes below it, up when the cursor goes above it. Rows
// written since the last present (the key line, say) are brought into view
// too where they fit beside the cursor. Sideways: window_left().
void TerminalRenderer::place_window(const ScreenImage& image) {
    const int h = terminal_rows_, w = terminal_columns_;
    int top = top_, left = left_;
    if (rows_ <= h) {
        top = 0;
    } else {
        int lowest = -1, highest = -1;
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < columns_; ++c) {
                size_t i = static_cast<size_t>(r) * columns_ + static_cast<size_t>(c);
                if (i < image.cells.size() && image.cells[i] != previous_[i]) {
                    if (highest < 0) highest = r;
                    lowest = r;
                    break;
                }
            }
        }
        const int cursor = std::min<int>(image.cursor_row, rows_ - 1);
        // A written row comes into view only where it fits beside the cursor.
        if (lowest >= top + h && lowest - h + 1 <= cursor) top = lowest - h + 1;
        if (highest >= 0 && highest < top && highest + h - 1 >= cursor) top = highest;
        if (cursor < top) top = cursor;
        if (cursor >= top + h) top = cursor - h + 1;
        top = std::clamp(top, 0, rows_ - h);
    }
    if (columns_ <= w) {
        left = 0;
    } else {
        left = window_left(image, top, left);
    }
    if (top == top_ && left == left_) return;
    const int down = top - top_;
    if (left == left_ && down > 0 && down < h && !caps_.ind.empty()) {
        // Down a few rows: the terminal's own scroll keeps what stays in
        // view (and puts what leaves it in the terminal's scroll-back).
        move_to_terminal(h - 1, 0);
        if (caps_.bce) set_pen(clear_attribute_);
        for (int i = 0; i < down; ++i) pending_ += caps_.ind;
        cursor_row_ = cursor_column_ = -1;
        top_ = top;
        // The rows brought in are erased.
        const uint32_t erased = caps_.bce ? static_cast<uint32_t>(0x20 | clear_attribute_ << 8) : unknown_cell;
        for (int r = top_ + h - down; r < top_ + h && r < rows_; ++r)
            for (int c = 0; c < columns_; ++c) shown_[static_cast<size_t>(r) * columns_ + static_cast<size_t>(c)] = erased;
        forget_outside_window();
        return;
    }
    top_ = top;
    left_ = left;
    if (cleared_) {
        clear_terminal(clear_attribute_);
    } else {
        std::fill(shown_.begin(), shown_.end(), unknown_cell);
    }
}

// Where the window (columns from to to) cuts a row: the cell at its edge
// shows a mark (a triangle pointing at the rest), and a number that the
// edge would cut, or the mark cover (a run of cells without blanks holding
// a digit), is not shown at all, but on the cursor's row, where the entry
// is typed and the window follows the cursor.
TerminalRenderer::Cut TerminalRenderer::cut_of(const ScreenImage& image, int row, int from, int to) const {
    Cut cut{row, -1, -1, -1, -1};
    if (columns_ <= terminal_columns_) return cut;
    auto cell = [&](int c) -> uint16_t {
        size_t i = static_cast<size_t>(row) * columns_ + static_cast<size_t>(c);
        return c >= 0 && c < columns_ && i < image.cells.size() ? image.cells[i] : 0x0720;
    };
    for (int c = 0; c < from && cut.left_mark < 0; ++c)
        if (!blank_cell(cell(c))) cut.left_mark = from;
    for (int c = to + 1; c < columns_ && cut.right_mark < 0; ++c)
        if (!blank_cell(cell(c))) cut.right_mark = to;
    if (row == image.cursor_row) return cut;
    // The number across a boundary between cells edge - 1 and edge: its
    // first and last column.
    auto number_across = [&](int edge, int& a, int& b) {
        if (blank_cell(cell(edge - 1)) || blank_cell(cell(edge))) return false;
        a = edge - 1;
        b = edge;
        while (a > 0 && !blank_cell(cell(a - 1))) --a;
        while (b < columns_ - 1 && !blank_cell(cell(b + 1))) ++b;
        for (int c = a; c <= b; ++c)
            if (static_cast<uint8_t>(cell(c)) >= '0' && static_cast<uint8_t>(cell(c)) <= '9') return true;
        return false;
    };
    int a = 0, b = 0;
    const int shown_from = cut.left_mark >= 0 ? from + 1 : from, shown_to = cut.right_mark >= 0 ? to - 1 : to;
    if (shown_from > 0 && number_across(shown_from, a, b)) cut.blank_to = b;
    if (shown_to < columns_ - 1 && number_across(shown_to + 1, a, b)) cut.blank_from = a;
    return cut;
}

void TerminalRenderer::cut_row(const ScreenImage& image, int row, int from, int to) {
    cut_ = cut_of(image, row, from, to);
}
