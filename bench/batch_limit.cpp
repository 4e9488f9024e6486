// The limit for a filter of one angle a line: read blocks, three numbers a
// line with std::from_chars, d + m / 60 + s / 3600 in float, the shortest
// text with std::to_chars, written in blocks. No checks, no refusal rules,
// not the dialogue's digits: what the work costs with nothing else.
//
// With --csv, the same for the bench's CSV rows (id,lat,name,lon,height):
// the header copied, then in each record columns 2 and 4 (three numbers
// apart each) replaced by their results, the other cells copied as they
// are. No quoting, no header names looked up: the columns are fixed.
//   batch_limit [--csv] < rows > results
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// The three numbers from p to `end`, blanks before each, and their result
// as text at `out`; gives the end of the text.
char* convert_angle(const char* p, const char* end, char* out, char* out_end) {
    float v[3] = {0, 0, 0};
    for (int i = 0; i < 3 && p < end; ++i) {
        while (p < end && *p == ' ') ++p;
        p = std::from_chars(p, end, v[i]).ptr;
    }
    float result = v[0] + v[1] / 60 + v[2] / 3600;
    return std::to_chars(out, out_end, result).ptr;
}

// The record from p to its line end at `end` with columns 2 and 4
// converted; gives the end of the text at `out`.
char* convert_record(const char* p, const char* end, char* out, char* out_end) {
    for (int column = 1; p <= end; ++column) {
        const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
        const char* cell_end = comma != nullptr ? comma : end;
        if (column == 2 || column == 4) {
            out = convert_angle(p, cell_end, out, out_end);
        } else {
            std::memcpy(out, p, static_cast<size_t>(cell_end - p));
            out += cell_end - p;
        }
        if (comma == nullptr) break;
        *out++ = ',';
        p = comma + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool csv = argc > 1 && std::strcmp(argv[1], "--csv") == 0;
    bool header = csv;
    static char in[1 << 16];
    static char out[(1 << 16) + 1024];
    size_t held = 0, used = 0;
    for (;;) {
        size_t got = std::fread(in + held, 1, sizeof in - held, stdin);
        held += got;
        const char* p = in;
        const char* end = in + held;
        for (;;) {
            const char* line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (line_end == nullptr) break;
            char* at = out + used;
            if (header) {
                std::memcpy(at, p, static_cast<size_t>(line_end - p));
                at += line_end - p;
                header = false;
            } else if (csv) {
                at = convert_record(p, line_end, at, out + sizeof out);
            } else {
                at = convert_angle(p, line_end, at, out + sizeof out);
            }
            *at++ = '\n';
            used = static_cast<size_t>(at - out);
            if (used > sizeof out - 1024) {
                std::fwrite(out, 1, used, stdout);
                used = 0;
            }
            p = line_end + 1;
        }
        held = static_cast<size_t>(end - p);
        std::memmove(in, p, held);
        if (got == 0) break;
    }
    std::fwrite(out, 1, used, stdout);
    return 0;
}
