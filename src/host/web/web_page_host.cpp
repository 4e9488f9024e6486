#include "host/web/web_page_host.h"

#include <emscripten.h>

#include <memory>
#include <string>

#include "host/terminal/screen_image.h"
#include "host/terminfo/terminfo_entry.h"
#include "pc/pc.h"

namespace {

// The page's side (web/page.js, Module.dmsconvPage).
// clang-format off
EM_JS(int, page_rows, (), { return Module.dmsconvPage.rows(); });
EM_JS(int, page_columns, (), { return Module.dmsconvPage.columns(); });
// Moves up to `room` bytes the terminal sent into `bytes`; gives the count.
EM_JS(int, page_take_bytes, (uint8_t* bytes, int room), { return Module.dmsconvPage.takeBytes(bytes, room); });
// Whether the page was resized since the last call.
EM_JS(int, page_take_resize, (), { return Module.dmsconvPage.takeResize() ? 1 : 0; });
EM_JS(void, page_write, (const char* bytes, int count), { Module.dmsconvPage.write(HEAPU8.slice(bytes, bytes + count)); });
// Gives control to the browser until the terminal sends bytes, the page is
// resized or the button is pressed, or timeout_ms (-1: no limit) passes.
// 1 when the time ran out.
EM_ASYNC_JS(int, page_wait, (int timeout_ms), { return await Module.dmsconvPage.wait(timeout_ms); });
EM_JS(void, page_ended, (int exit_code), { Module.dmsconvPage.ended(exit_code); });
// Whether the button asked for a fresh run since the last call.
EM_JS(int, page_take_fresh_run, (), { return Module.dmsconvPage.takeFreshRun() ? 1 : 0; });
EM_JS(void, page_fresh_run, (), { Module.dmsconvPage.freshRun(); });
// clang-format on

void write_to_page(const std::string& bytes) {
    if (!bytes.empty()) page_write(bytes.data(), static_cast<int>(bytes.size()));
}

// xterm.js takes xterm's sequences, 24-bit colour and the cursor styles.
TerminalCaps page_caps() {
    TerminalCaps caps = TerminalCaps::xterm();
    caps.truecolour = true;
    caps.bce = true;
    return caps;
}

}  // namespace

// A page has no terminfo database: the decoder knows the forms xterm.js
// sends without one. Given no entry rather than a name to look up, the
// page's program has no file reading in it (and no file system).
WebPageHost::WebPageHost() : rows_(page_rows()), columns_(page_columns()) {
    screen_.open(std::make_unique<KeyDecoder>(Terminfo{"", std::nullopt}),
                 std::make_unique<TerminalRenderer>(page_caps(), rows_, columns_));
}

PcSettings WebPageHost::settings() const { return settings_for_terminal(rows_, columns_); }

void WebPageHost::attach(StandInPc& pc) { screen_.attach(pc); }

void WebPageHost::take_terminal_events() {
    uint8_t bytes[256];
    for (int n; (n = page_take_bytes(bytes, sizeof bytes)) > 0;) screen_.decoder().push(bytes, static_cast<size_t>(n));
    if (page_take_resize()) {
        rows_ = page_rows();
        columns_ = page_columns();
        screen_.resize(rows_, columns_);
    }
}

// The key wait presents once before each wait: the stand-in presented
// before it asked for a key, so the wait shows only what the host changed
// since (a bell, a resize).
bool WebPageHost::next_key(uint16_t& code, bool wait) {
    for (;;) {
        take_terminal_events();
        if (screen_.next_key(code)) return true;
        if (!wait) return false;
        if (screen_.owed()) present();
        if (page_wait(screen_.decoder().pending_ms()) != 0) screen_.decoder().expire();
    }
}

void WebPageHost::video_scrolled(const ScrollEvent& event) { screen_.scrolled(event); }

void WebPageHost::present() {
    if (screen_.shown()) write_to_page(screen_.frame());
}

void WebPageHost::bell() { screen_.bell(); }

void WebPageHost::delay_ms(unsigned ms) {
    present();
    emscripten_sleep(ms);
}

void WebPageHost::wait_for_fresh_run(int exit_code) {
    present();
    write_to_page(screen_.renderer().restore_sequence() + TerminalCaps::xterm().civis);
    page_ended(exit_code);
    // Keys typed before the end count for nothing; the next one (or the
    // button) starts the fresh run, on a terminal of the page's size then.
    auto take_keys = [] {
        uint8_t bytes[256];
        bool any = false;
        while (page_take_bytes(bytes, sizeof bytes) > 0) any = true;
        return any;
    };
    take_keys();
    page_take_fresh_run();
    for (;;) {
        page_wait(-1);
        bool key = take_keys();
        page_take_resize();  // the next run starts with the size the page has then
        if (page_take_fresh_run() || key) break;
    }
    page_fresh_run();
}
