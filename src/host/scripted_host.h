// The host for tests: keys and input bytes from a script, output captured,
// every setting of the stand-in chosen by the test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"

// The program waited for a key that the script does not have.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the program waits for a key the script does not have") {}
};

struct ScriptedKey {
    uint16_t code = 0;
    // A key that is typed only once the program waits for one: polling and
    // flushing do not see it before that.
    bool typed_while_waiting = false;
};

class ScriptedHost final : public Host {
public:
    HandleKind input_kind = HandleKind::Console;
    HandleKind output_kind = HandleKind::Console;

    std::deque<ScriptedKey> keys;
    std::string input;          // redirected standard input
    size_t input_position = 0;
    int input_error = 0;        // errno once the input is used up (0: end)
    std::string output;         // what handle 1 received
    int output_error = 0;       // errno for every write (0: writes succeed)
    size_t output_room = SIZE_MAX;  // bytes accepted before output_error applies
    std::vector<std::string> environment_strings;
    unsigned bells = 0;
    std::vector<ScrollEvent> scrolls;
    unsigned delayed_ms = 0;    // time the program asked to wait

    void type(uint16_t code) { keys.push_back({code, false}); }
    void type_text(const std::string& text) {
        for (unsigned char c : text) type(c);
    }
    void type_while_waiting(uint16_t code) { keys.push_back({code, true}); }

    HandleKind handle_kind(int handle) override { return handle == 0 ? input_kind : output_kind; }

    HostIo read_input(uint8_t* byte) override {
        if (input_position >= input.size()) return {0, input_error};
        *byte = static_cast<uint8_t>(input[input_position++]);
        return {1, 0};
    }

    HostIo write_output(const uint8_t* bytes, size_t count) override {
        size_t room = output_room - std::min(output_room, output.size());
        size_t taken = std::min(room, count);
        output.append(reinterpret_cast<const char*>(bytes), taken);
        if (taken < count) return {taken, output_error != 0 ? output_error : 28 /* ENOSPC */};
        return {count, 0};
    }

    HostIo flush_output() override { return {0, 0}; }

    bool next_key(uint16_t& code, bool wait) override {
        if (keys.empty() || (keys.front().typed_while_waiting && !wait)) {
            if (wait) throw ScriptExhausted();
            return false;
        }
        code = keys.front().code;
        keys.pop_front();
        return true;
    }

    void video_scrolled(const ScrollEvent& event) override { scrolls.push_back(event); }
    void bell() override { ++bells; }
    void delay_ms(unsigned ms) override { delayed_ms += ms; }
    // The usable strings of environment_strings, as a process's would be.
    std::vector<std::string_view> environment() override {
        std::vector<std::string_view> usable;
        for (const std::string& entry : environment_strings)
            if (!entry.empty() && entry.find('\0') == std::string::npos) usable.emplace_back(entry);
        return usable;
    }
};
