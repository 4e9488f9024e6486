// The host of the real program: standard input and output, and the screen
// and keyboard on the controlling terminal.
#pragma once

#include <memory>

#include "pc/host.h"
#include "pc/settings.h"

class StandInPc;

class TerminalHost final : public Host {
public:
    TerminalHost();
    ~TerminalHost() override;

    // The stand-in's settings that follow from the terminal (text mode).
    PcSettings settings() const;
    void attach(StandInPc& pc);

    HandleKind handle_kind(int handle) override;
    HostIo read_input(uint8_t* byte) override;
    HostIo write_output(const uint8_t* bytes, size_t count) override;
    HostIo flush_output() override;
    bool next_key(uint16_t& code, bool wait) override;
    void present() override;
    void bell() override;
    void delay_ms(unsigned ms) override;
    std::vector<std::string> environment() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
