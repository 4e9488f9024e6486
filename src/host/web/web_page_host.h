// The host of the browser page: the stand-in's screen and keyboard are the
// page's terminal (xterm.js), driven by the same renderer and key decoder
// as a Linux terminal. The page's script (web/page.js) holds the terminal;
// this side reaches it through a few calls (web_page_host.cpp). A wait for
// a key gives control back to the browser until the terminal has bytes
// for it (Asyncify), so an idle page uses no processor time.
#pragma once

#include <string_view>
#include <vector>

#include "host/terminal/screen_and_keys.h"
#include "pc/host.h"
#include "pc/settings.h"

class StandInPc;

class WebPageHost final : public Host {
public:
    WebPageHost();

    // The text mode for the terminal's size when the run starts, as for a
    // Linux terminal.
    PcSettings settings() const;
    void attach(StandInPc& pc);
    // After the process ended: the final screen stays, with the terminal's
    // own attributes and a hidden cursor, until a key or the page's button
    // asks for a fresh run.
    void wait_for_fresh_run(int exit_code);

    HandleKind handle_kind(int) override { return HandleKind::Console; }
    HostIo read_input(uint8_t*) override { return {0, 0}; }
    HostIo write_output(const uint8_t*, size_t count) override { return {count, 0}; }
    HostIo flush_output() override { return {0, 0}; }
    bool next_key(uint16_t& code, bool wait) override;
    void video_scrolled(const ScrollEvent& event) override;
    void present() override;
    void bell() override;
    void delay_ms(unsigned ms) override;
    // A page has no environment.
    std::vector<std::string_view> environment() override { return {}; }

private:
    // Takes the bytes the terminal sent and follows a resize of the page.
    void take_terminal_events();

    int rows_ = 25, columns_ = 80;
    ScreenAndKeys screen_;
};
