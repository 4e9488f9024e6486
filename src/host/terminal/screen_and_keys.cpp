#include "host/terminal/screen_and_keys.h"

#include <utility>

#include "host/terminal/screen_image.h"
#include "pc/pc.h"

void ScreenAndKeys::open(std::unique_ptr<KeyDecoder> decoder, std::unique_ptr<TerminalRenderer> renderer) {
    decoder_ = std::move(decoder);
    renderer_ = std::move(renderer);
}

void ScreenAndKeys::attach(StandInPc& pc) {
    pc_ = &pc;
    if (!renderer_) return;
    capture_screen(pc, image_);
    renderer_->adopt(image_);
}

// The page is read once for each present into the one image kept, whose
// cells keep their storage from one present to the next.
std::string ScreenAndKeys::frame() {
    owed_ = false;
    capture_screen(*pc_, image_);
    return renderer_->present(image_);
}

bool ScreenAndKeys::shows(const ScrollEvent& event) const {
    return shown() && event.page_linear == pc_->video().view().page_linear;
}

void ScreenAndKeys::scrolled(const ScrollEvent& event) {
    if (shows(event)) renderer_->scrolled(event);
}

void ScreenAndKeys::resize(int terminal_rows, int terminal_columns) {
    renderer_->resize(terminal_rows, terminal_columns);  // redraws the cells
    owed_ = true;
}

void ScreenAndKeys::bell() {
    renderer_->bell();
    owed_ = true;
}

bool ScreenAndKeys::next_key(uint16_t& code) {
    DecodedKey key;
    while (decoder_->next(key)) {
        if (key.kind == DecodedKey::Kind::Key) {
            code = key.code;
            return true;
        }
        bell();  // a character the PC cannot type
    }
    return false;
}
