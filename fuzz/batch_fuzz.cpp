// Fuzzes dmsconv --batch: the bytes are its standard input. The filter must
// give one output line for each input line, never crash or hang; and each
// line that reads as one or two angles must give for each what the whole
// dialogue gives for its three places as entries (the value negated for S
// and W): the same Single, the same digits, or the same refusal.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/written_angle.h"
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

// Each angle's places as entries of the dialogue, when the line reads as
// angles.
bool angles_of(const std::string& line, std::vector<std::vector<std::string>>& angles, std::vector<bool>& negative) {
    WrittenAngles read;
    read_written_angles(reinterpret_cast<const uint8_t*>(line.data()), line.size(), AngleReadingRules{}, read);
    if (read.fault != AngleFault::None || read.count == 0) return false;
    for (int n = 0; n < read.count; ++n) {
        std::vector<std::string> entries;
        for (const TextSpan& place : read.angle[n].place) entries.push_back(line.substr(place.begin, place.length()));
        angles.push_back(entries);
        negative.push_back(read.angle[n].negative());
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
        std::vector<std::vector<std::string>> angles;
        std::vector<bool> negative;
        if (angles_of(line, angles, negative)) {
            std::vector<angle_outcomes::Outcome> got = angle_outcomes::batch_outcomes(line, EngineKind::Software);
            std::vector<angle_outcomes::Outcome> want;
            for (size_t n = 0; n < angles.size(); ++n) {
                angle_outcomes::Outcome o = angle_outcomes::dialogue_outcome(angles[n], EngineKind::Software);
                want.push_back(negative[n] ? angle_outcomes::negated(o) : o);
                if (o.refused) break;  // the first refusal decides the row
            }
            if (want.back().refused) want = {want.back()};
            std::string digits;
            for (const auto& o : want) digits += (digits.empty() ? "" : " ") + o.digits;
            bool line_right = want[0].refused ? result.empty() : result.starts_with(digits);
            if (got != want || !line_right) std::abort();
        }
        start = end + 1;
        result_start = result_end + 1;
    }
    return 0;
}
