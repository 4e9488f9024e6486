#include "host/web/web_pipe_host.h"

#include <emscripten.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "io/descriptors.h"

namespace {

// node's environment as NAME=value strings, each ended by a NUL, with an
// empty one last; the caller frees it.
// clang-format off
EM_JS(char*, node_environment, (), {
    var text = "";
    for (var name in process.env) text += name + "=" + process.env[name] + String.fromCharCode(0);
    var size = lengthBytesUTF8(text) + 1;
    var strings = _malloc(size);
    stringToUTF8(text, strings, size);
    return strings;
});
// clang-format on

constexpr size_t output_buffer_bytes = 4096;

}  // namespace

WebPipeHost::WebPipeHost() {
    char* strings = node_environment();
    for (const char* s = strings; *s != '\0'; s += environment_.back().size() + 1) environment_.emplace_back(s);
    std::free(strings);
}

HostIo WebPipeHost::read_input(uint8_t* byte) {
    if (input_position_ == input_.size() && !input_ended_) {
        // The whole buffer is used: the next block of input.
        char block[4096];
        ssize_t n;
        do n = read(0, block, sizeof block);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            input_ended_ = true;
            input_error_ = n < 0 ? errno : 0;
        } else {
            input_.assign(block, static_cast<size_t>(n));
            input_position_ = 0;
        }
    }
    if (input_position_ == input_.size()) return {0, input_error_};
    *byte = static_cast<uint8_t>(input_[input_position_++]);
    return {1, 0};
}

bool WebPipeHost::input_at_hand(uint8_t* byte) {
    if (input_position_ == input_.size()) return false;
    *byte = static_cast<uint8_t>(input_[input_position_++]);
    return true;
}

HostIo WebPipeHost::write_output(const uint8_t* bytes, size_t count) {
    held_.append(reinterpret_cast<const char*>(bytes), count);
    if (held_.size() >= output_buffer_bytes) {
        HostIo io = flush_output();
        if (io.error != 0) return {0, io.error};
    }
    return {count, 0};
}

// By the program's one descriptor writer, step by step, so that what did
// not go out stays held when a write fails.
HostIo WebPipeHost::flush_output() {
    size_t written = 0;
    for (int failures = 0; written < held_.size();) {
        ssize_t n = write_step(1, held_.data() + written, held_.size() - written, failures);
        if (n < 0) {
            int error = errno;
            held_.erase(0, written);
            return {0, error};
        }
        written += static_cast<size_t>(n);
    }
    held_.clear();
    return {0, 0};
}

bool WebPipeHost::next_key(uint16_t&, bool wait) {
    if (wait) throw ProcessExit{0, false};
    return false;
}

std::vector<std::string_view> WebPipeHost::environment() { return {environment_.begin(), environment_.end()}; }
