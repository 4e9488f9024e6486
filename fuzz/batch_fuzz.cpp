// Fuzzes dmsconv --batch: the bytes are its standard input. The filter must
// give one output line for each input line, never crash or hang; and each
// line whose fields the dialogue can take as entries (no control byte, no
// FEh, which the line editor drops, each field within the 255 characters
// an entry holds, at most three) must give what the whole dialogue gives
// for those entries: the same Single, the same digits, or the same refusal.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/angle_fields.h"
#include "batch/batch_filter.h"
#include "support/angle_outcomes.h"

namespace {

int file_of(const uint8_t* data, size_t size) {
    int fd = memfd_create("batch", 0);
    if (fd < 0) std::abort();
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string contents(int fd) {
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char block[4096];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(n));
    return text;
}

// The fields as entries of the dialogue, when it can take them.
bool entries_of(const std::string& line, std::vector<std::string>& entries) {
    if (line.find('\xFE') != std::string::npos) return false;
    AngleFields fields;
    if (!split_angle_fields(reinterpret_cast<const uint8_t*>(line.data()), line.size(), fields) || fields.count == 0)
        return false;
    for (int n = 0; n < fields.count; ++n) {
        const AngleFields::Field& f = fields.field[n];
        if (f.control_byte || f.end - f.begin > longest_field_bytes) return false;
        entries.push_back(line.substr(f.begin, f.end - f.begin));
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // 1. The whole stream: one output line a line, however it ends.
    int in = file_of(data, size), out = file_of(nullptr, 0), err = file_of(nullptr, 0);
    run_batch_filter(BatchOptions{}, in, out, err);
    std::string input(reinterpret_cast<const char*>(data), size), output = contents(out);
    close(in);
    close(out);
    close(err);
    size_t lines = 0;
    for (char c : input) lines += c == '\n';
    if (!input.empty() && input.back() != '\n') ++lines;
    size_t results = 0;
    for (char c : output) results += c == '\n';
    if (results != lines || (!output.empty() && output.back() != '\n')) std::abort();

    // 2. Each line against the dialogue.
    size_t start = 0, result_start = 0;
    while (start < input.size()) {
        size_t end = std::min(input.find('\n', start), input.size());
        size_t result_end = output.find('\n', result_start);
        std::string line = input.substr(start, end - start);
        std::string result = output.substr(result_start, result_end - result_start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> entries;
        if (entries_of(line, entries)) {
            angle_outcomes::Outcome want = angle_outcomes::dialogue_outcome(entries, EngineKind::Software);
            angle_outcomes::Outcome got = angle_outcomes::batch_outcome(line, EngineKind::Software);
            if (got != want || result != (want.refused ? "" : want.digits)) std::abort();
        }
        start = end + 1;
        result_start = result_end + 1;
    }
    return 0;
}
