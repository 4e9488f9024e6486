/*
 * Keeps one terminal line that shows rows and bytes done and is drawn over itself. The constructor
 * decides once whether the line may appear and from when; update() then calls draw() whenever
 * next_ms_ is reached, and draw() sets the next time. drawn_ records whether a line is on the
 * screen, so that erasing writes nothing when there is none. inputs_size() works out a byte total
 * in which 0 means unknown: draw() then leaves out the percentage and the time left.
 */
#include "batch/progress_line.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "io/descriptors.h"

namespace {

constexpr long long redraw_ms = 250;    // 4 times a second at most
constexpr long long quiet_ms = 1'000;   // nothing drawn in a shorter run

// 1234567 as "1.2 M ", 1234 as "1234 ": a count and the blank before its unit.
std::string count_text(double n) {
    char text[32];
    if (n < 10'000)
        std::snprintf(text, sizeof text, "%.0f ", n);
    else if (n < 1e6)
        std::snprintf(text, sizeof text, "%.1f k ", n / 1e3);
    else if (n < 1e9)
        std::snprintf(text, sizeof text, "%.1f M ", n / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f G ", n / 1e9);
    return text;
}

std::string bytes_text(double n) {
    char text[32];
    if (n < 1 << 20)
        std::snprintf(text, sizeof text, "%.0f KiB", n / 1024);
    else if (n < 1ull << 30)
        std::snprintf(text, sizeof text, "%.1f MiB", n / (1 << 20));
    else
        std::snprintf(text, sizeof text, "%.2f GiB", n / (1ull << 30));
    return text;
}

}  // namespace

ProgressLine::ProgressLine(int error_fd, int output_fd, BatchOptions::Progress mode, uint64_t total_bytes)
    : fd_(error_fd), output_terminal_(isatty(output_fd) == 1), total_(total_bytes) {
    bool terminal = isatty(error_fd) == 1;
    bool forced = mode == BatchOptions::Progress::shown;
    // Unasked, not over the output on the same screen.
    bool asked = mode == BatchOptions::Progress::automatic && total_bytes > 0 && !output_terminal_;
    enabled_ = terminal && (forced || asked);
    start_ms_ = monotonic_ms();
    // When asked for, the line is due at the first update, at which elapsed may still be 0; draw()
    // guards its divisions for that.
    next_ms_ = forced ? start_ms_ : start_ms_ + quiet_ms;
}

ProgressLine::~ProgressLine() { erase(); }

void ProgressLine::draw(long long now_ms) {
    next_ms_ = now_ms + redraw_ms;
    double elapsed = static_cast<double>(now_ms - start_ms_) / 1e3;
    double rate = elapsed > 0 ? static_cast<double>(rows_) / elapsed : 0;
    std::string line = "dmsconv: " + count_text(static_cast<double>(rows_)) + "rows, " +
                       bytes_text(static_cast<double>(bytes_));
    if (total_ > 0) {
        char part[96];
        // More bytes than the total can be counted, as when a file grows while it is read. Without
        // the cap the unsigned total_ - done would wrap and the percentage pass 100.
        uint64_t done = bytes_ < total_ ? bytes_ : total_;
        double byte_rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
        // Rounded to the nearest second: 25 of 100 MiB done in 5 s is 5 MiB/s, so the other 75
        // take 15 s, shown as 0:15.
        long left = byte_rate > 0 ? static_cast<long>(static_cast<double>(total_ - done) / byte_rate + 0.5) : 0;
        std::snprintf(part, sizeof part, " of %s (%d%%), ", bytes_text(static_cast<double>(total_)).c_str(),
                      static_cast<int>(100 * done / total_));
        line += part;
        line += count_text(rate) + "rows/s";
        std::snprintf(part, sizeof part, ", %ld:%02ld left", left / 60, left % 60);
        line += part;
    } else {
        line += ", " + count_text(rate) + "rows/s";
    }
    // No wider than the terminal, so that it never wraps.
    winsize size{};
    // Measured before the control bytes are added, as those take no column. At 80 columns a longer
    // line is cut to 79.
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col)
        line.resize(size.ws_col - 1u);
    line = "\r" + line + "\x1b[K";
    (void)write_whole(fd_, line.data(), line.size());  // a courtesy: a failure drops it
    drawn_ = true;
}

void ProgressLine::erase_line() {
    (void)write_whole(fd_, "\r\x1b[K", 4);
    drawn_ = false;
}

uint64_t inputs_size(const BatchOptions& options, int input_fd) {
    auto left_of = [](int fd, uint64_t& size) {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        off_t at = lseek(fd, 0, SEEK_CUR);
        // A descriptor may come partly read: at offset 200 of 1000 bytes, 800 count. With a failed
        // lseek or an offset past the end, the whole size counts.
        size += static_cast<uint64_t>(st.st_size - (at > 0 && at <= st.st_size ? at : 0));
        return true;
    };
    uint64_t size = 0;
    if (options.files.empty()) return left_of(input_fd, size) ? size : 0;
    bool standard_input_counted = false;
    for (const std::string& file : options.files) {
        if (file == "-") {
            if (standard_input_counted) continue;  // read to its end the first time
            standard_input_counted = true;
            if (!left_of(input_fd, size)) return 0;
            continue;
        }
        struct stat st;
        if (stat(file.c_str(), &st) != 0) continue;  // refused when it comes; nothing to read
        if (!S_ISREG(st.st_mode)) return 0;
        size += static_cast<uint64_t>(st.st_size);
    }
    return size;
}
