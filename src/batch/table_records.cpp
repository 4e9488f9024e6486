#include "batch/table_records.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool all_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A field number of the list (from 1), or 0 when it is none.
size_t field_number(const std::string& text) {
    if (!all_digits(text) || text.size() > 9) return 0;
    return std::stoul(text);
}

// The first delimiter or LF from text[i] on, or `length`. Cells are short
// and many: 16 bytes at a time where the host has SSE2 and 16 bytes are
// left, a byte at a time for the rest.
size_t cell_end(const uint8_t* text, size_t i, size_t length, uint8_t delimiter) {
#if defined(__SSE2__)
    const __m128i delimiters = _mm_set1_epi8(static_cast<char>(delimiter));
    const __m128i line_ends = _mm_set1_epi8('\n');
    for (; i + 16 <= length; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, delimiters), _mm_cmpeq_epi8(v, line_ends))));
        if (found != 0) return i + static_cast<size_t>(std::countr_zero(found));
    }
#endif
    while (i < length && text[i] != delimiter && text[i] != '\n') ++i;
    return i;
}

#if defined(__SSE2__)
// The usual record, read from bit masks of its first 64 bytes: its line end
// among them and no double quote before it (where quoting is on), so that
// its cells lie between the delimiters. False for any other, which the
// general reading below takes; it needs 64 bytes of text.
bool scan_short_record(const uint8_t* text, const TableFormat& format, const ColumnSet& wanted, RecordScan& record) {
    const __m128i delimiters = _mm_set1_epi8(static_cast<char>(format.delimiter));
    const __m128i line_ends = _mm_set1_epi8('\n');
    const __m128i quotes = _mm_set1_epi8('"');
    uint64_t delimiter = 0, line_end = 0, quote = 0;
    for (size_t step = 0; step < 64; step += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + step));
        delimiter |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, delimiters)))} << step;
        line_end |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, line_ends)))} << step;
        quote |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quotes)))} << step;
    }
    if (line_end == 0) return false;
    auto end = static_cast<uint32_t>(std::countr_zero(line_end));
    uint64_t before_end = (uint64_t{1} << end) - 1;
    if (format.quoting && (quote & before_end) != 0) return false;
    uint32_t begin = 0;
    uint32_t column = 0;
    for (uint64_t rest = delimiter & before_end;; rest &= rest - 1, ++column) {
        bool last = rest == 0;
        uint32_t cell_end = last ? end : static_cast<uint32_t>(std::countr_zero(rest));
        if (last && cell_end > begin && text[cell_end - 1] == '\r') --cell_end;
        if (wanted.has(column) && record.cell_count < RecordScan::most_cells)
            record.cells[record.cell_count++] = {begin, cell_end, column, false};
        if (last) {
            record.complete = true;
            record.content_end = cell_end;
            record.end = end + 1;
            record.line_ends = 1;
            return true;
        }
        begin = cell_end + 1;
    }
}
#endif

}  // namespace

std::string parse_field_list(const std::string& text, FieldList& list) {
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty()) return "an empty field in the list '" + text + "'";
        size_t dash = item.find('-');
        bool range = dash != std::string::npos && (dash == 0 || all_digits(item.substr(0, dash))) &&
                     (dash + 1 == item.size() || all_digits(item.substr(dash + 1)));
        if (all_digits(item) || (range && item != "-")) {
            size_t first = range ? (dash == 0 ? 1 : field_number(item.substr(0, dash))) : field_number(item);
            size_t last = range ? (dash + 1 == item.size() ? SIZE_MAX : field_number(item.substr(dash + 1))) : first;
            if (first == 0 || last == 0) return "fields are numbered from 1: '" + item + "'";
            if (first > last) return "a decreasing range: '" + item + "'";
            if (last == SIZE_MAX) {
                list.numbered.open_from = std::min(list.numbered.open_from, first - 1);
                last = std::min(first, ColumnSet::most);
            }
            if (last > ColumnSet::most) return "a field past the " + std::to_string(ColumnSet::most) + "th: '" + item + "'";
            for (size_t n = first; n <= last && n <= ColumnSet::most; ++n) list.numbered.chosen[n - 1] = true;
        } else {
            list.names.push_back(item);
        }
        if (comma == std::string::npos) return "";
        start = comma + 1;
    }
}

void scan_record(const uint8_t* text, size_t length, bool at_end, const TableFormat& format, const ColumnSet& wanted,
                 RecordScan& record) {
    record.complete = false;
    record.cell_count = 0;
    record.line_ends = 0;
#if defined(__SSE2__)
    if (length >= 64 && scan_short_record(text, format, wanted, record)) return;
#endif
    uint8_t delimiter = format.delimiter;
    size_t i = 0;
    for (uint32_t column = 0;; ++column) {
        TableCell cell;
        cell.begin = static_cast<uint32_t>(i);
        cell.column = column;
        // 1. A quoted part: to the lone double quote that closes it.
        if (format.quoting && i < length && text[i] == '"') {
            cell.quoted = true;
            for (++i;; ++i) {
                if (i == length) {
                    if (!at_end) return;
                    break;  // never closed: the cell runs to the input's end
                }
                if (text[i] == '\n') ++record.line_ends;
                if (text[i] != '"') continue;
                if (i + 1 == length && !at_end) return;  // "" or the closing one: not yet known
                if (i + 1 < length && text[i + 1] == '"') {
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
        }
        // 2. The rest of the cell: to the delimiter or the line end.
        i = cell_end(text, i, length, delimiter);
        bool line_end = i < length && text[i] == '\n';
        if (i == length && !at_end) return;
        size_t content_end = i;
        if ((line_end || i == length) && content_end > cell.begin && text[content_end - 1] == '\r') --content_end;
        cell.end = static_cast<uint32_t>(content_end);
        if (wanted.has(column) && record.cell_count < RecordScan::most_cells) record.cells[record.cell_count++] = cell;
        if (i < length && !line_end) {
            ++i;  // the delimiter
            continue;
        }
        record.complete = true;
        record.content_end = content_end;
        record.end = line_end ? i + 1 : i;
        record.line_ends += line_end ? 1 : 0;
        return;
    }
}

size_t cell_text(const uint8_t* record, const TableCell& cell, uint8_t* out) {
    if (!cell.quoted) {
        std::memcpy(out, record + cell.begin, cell.end - cell.begin);
        return cell.end - cell.begin;
    }
    size_t n = 0;
    bool inside = true;
    for (size_t i = cell.begin + 1; i < cell.end; ++i) {
        uint8_t c = record[i];
        if (inside && c == '"') {
            if (i + 1 < cell.end && record[i + 1] == '"') {
                out[n++] = '"';
                ++i;
                continue;
            }
            inside = false;  // what follows the closing quote is kept as it is
            continue;
        }
        out[n++] = c;
    }
    return n;
}
