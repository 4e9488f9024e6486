// The limit for a filter of one angle a line: read blocks, three numbers a
// line with std::from_chars, d + m / 60 + s / 3600 in float, the shortest
// text with std::to_chars, written in blocks. No checks, no refusal rules,
// not the dialogue's digits: what the work costs with nothing else.
//   batch_limit < rows > results
#include <charconv>
#include <cstdio>
#include <cstring>

int main() {
    static char in[1 << 16];
    static char out[(1 << 16) + 64];
    size_t held = 0, used = 0;
    for (;;) {
        size_t got = std::fread(in + held, 1, sizeof in - held, stdin);
        held += got;
        const char* p = in;
        const char* end = in + held;
        for (;;) {
            const char* line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (line_end == nullptr) break;
            float v[3] = {0, 0, 0};
            for (int i = 0; i < 3 && p < line_end; ++i) {
                while (p < line_end && *p == ' ') ++p;
                p = std::from_chars(p, line_end, v[i]).ptr;
            }
            float result = v[0] + v[1] / 60 + v[2] / 3600;
            used = static_cast<size_t>(std::to_chars(out + used, out + sizeof out, result).ptr - out);
            out[used++] = '\n';
            if (used > sizeof out - 64) {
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
