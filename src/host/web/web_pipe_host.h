// The host of the web build's redirected entry (web/node_main.cpp, run
// under node): handles 0 and 1 are standard input and output, redirected
// as in a batch run of the Linux program; the screen is kept in memory
// only and there is no keyboard. It lets the web build's transcripts be
// compared byte for byte with the Linux program's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"

class WebPipeHost final : public Host {
public:
    WebPipeHost();

    HandleKind handle_kind(int) override { return HandleKind::File; }
    HostIo read_input(uint8_t* byte) override;
    bool input_at_hand(uint8_t* byte) override;
    HostIo write_output(const uint8_t* bytes, size_t count) override;
    HostIo flush_output() override;
    // No keyboard: a wait for a key would never end, so the run ends as a
    // batch job's does.
    bool next_key(uint16_t& code, bool wait) override;
    // node's environment.
    std::vector<std::string_view> environment() override;

private:
    std::vector<std::string> environment_;
    std::string input_;
    size_t input_position_ = 0;
    bool input_ended_ = false;
    int input_error_ = 0;
    std::string held_;  // standard output not written yet
};
