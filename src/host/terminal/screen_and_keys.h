// What a terminal shows of the stand-in, and the keys it sends: shared by
// the hosts that draw on a terminal (a Linux terminal, the page's). It
// holds the renderer with the image of the displayed page at the last
// present, and the key decoder, whose queue is the one a decoded key waits
// in until the BIOS ring takes it. The host sends the bytes and waits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/keys/key_decoder.h"
#include "host/terminal/terminal_renderer.h"
#include "pc/host.h"

class StandInPc;

class ScreenAndKeys {
public:
    // The terminal's decoder and renderer, once it is known.
    void open(std::unique_ptr<KeyDecoder> decoder, std::unique_ptr<TerminalRenderer> renderer);
    // A terminal is there to draw on and read keys from.
    bool opened() const { return renderer_ != nullptr; }
    // The stand-in whose screen is shown; the renderer adopts it as it is.
    void attach(StandInPc& pc);
    // There is a screen to show on a terminal.
    bool shown() const { return renderer_ != nullptr && pc_ != nullptr; }

    TerminalRenderer& renderer() { return *renderer_; }
    KeyDecoder& decoder() { return *decoder_; }
    // The displayed page as it was at the last present.
    const ScreenImage& image() const { return image_; }

    // The bytes that bring the terminal to the displayed page as it is now
    // (read into image()); nothing is owed after them.
    std::string frame();
    // Something that the stand-in did not change (a bell, a resize, a
    // redraw) waits for the next present.
    void owe() { owed_ = true; }
    bool owed() const { return owed_; }

    // The scroll is of the page the terminal shows.
    bool shows(const ScrollEvent& event) const;
    // A scroll of the page shown, before its cells move (another page's is
    // nothing to the terminal).
    void scrolled(const ScrollEvent& event);
    void resize(int terminal_rows, int terminal_columns);
    void bell();

    // The next key the decoder has for the BIOS ring. A character the PC
    // cannot type gives none: the bell rings for it at the next present.
    bool next_key(uint16_t& code);

private:
    StandInPc* pc_ = nullptr;
    std::unique_ptr<KeyDecoder> decoder_;
    std::unique_ptr<TerminalRenderer> renderer_;
    ScreenImage image_;  // the displayed page at the last present
    bool owed_ = false;  // a present is owed for what the host changed
};
