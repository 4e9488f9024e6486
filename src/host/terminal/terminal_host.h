// The host of the real program: standard input and output are handles 0
// and 1; the screen and the keyboard are the controlling terminal when
// standard input or standard output is one, and the screen is kept in
// memory only when neither is (a batch job never touches a terminal).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "host/terminal/screen_image.h"  // text_mode_for, which settings() follows
#include "pc/host.h"
#include "pc/settings.h"

class StandInPc;

class TerminalHost final : public Host {
public:
    TerminalHost();
    ~TerminalHost() override;

    // From now on an allocation that finds no memory ends the run with a
    // message and status 1, as a failing device does (the terminal given
    // back, held output written and unused input given back once a host
    // exists), never by std::terminate. Called before the host is made.
    static void end_when_memory_runs_out();

    // The stand-in's settings that follow from the terminal: the 80-column
    // text mode (40 on a terminal narrower than 48: every text of the
    // dialogue fits in 48 columns) with the most rows of
    // 25, 43 and 50 that fit (25 on a smaller terminal).
    PcSettings settings() const;
    void attach(StandInPc& pc);

    HandleKind handle_kind(int handle) override;
    HostIo read_input(uint8_t* byte) override;
    bool input_at_hand(uint8_t* byte) override;
    bool input_can_wait() override;
    HostIo write_output(const uint8_t* bytes, size_t count) override;
    HeldOutput held_output() override;
    HostIo flush_output() override;
    bool next_key(uint16_t& code, bool wait) override;
    void video_scrolled(const ScrollEvent& event) override;
    void present() override;
    void bell() override;
    void delay_ms(unsigned ms) override;
    std::vector<std::string_view> environment() override;
    // Once the stand-in has written out what it held and presented the
    // screen (DosKernel::end_process, run_process): gives back unused input
    // and the terminal, reports output that never arrived (and fails the
    // run for it), then ends the Linux process.
    [[noreturn]] void end_process(int exit_code, bool through_int20) override;

private:
    static void out_of_memory();  // the new-handler
    struct Impl;  // terminal_host_internal.h
    std::unique_ptr<Impl> impl_;
};
