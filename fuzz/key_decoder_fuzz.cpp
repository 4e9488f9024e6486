// Fuzzes the terminal key decoder: any bytes, split across reads anywhere,
// with the host's wait for the rest of a sequence ending at any point. The
// decoder must not crash, never make more keys and replies than it was
// given bytes, never ask for a wait longer than its wait for the rest of a
// terminal's reply, and hold nothing once a wait is over: after any input
// and the longest wait, 1, 2 and Enter typed read as those three keys.
// The character set is UTF-8 or a set of single bytes (Latin-1).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <array>
#include <iterator>

#include "host/keys/key_decoder.h"

namespace {

// Terminal types with different key strings in terminfo, and none.
constexpr const char* terms[] = {"xterm-256color", "tmux-256color", "screen", "linux", "vt100", ""};

// The decoder's clock: moved on by the harness where a wait runs out.
long long now = 0;
long long fuzz_clock() { return now; }

const std::array<char32_t, 0x80> latin1 = [] {
    std::array<char32_t, 0x80> upper{};
    for (char32_t c = 0xA0; c <= 0xFF; ++c) upper[c - 0x80] = c;
    return upper;
}();

// The keys 1, 2 and Enter as the BIOS gives them.
constexpr uint8_t typed[] = {'1', '2', '\r'};
constexpr uint16_t typed_codes[] = {0x0231, 0x0332, 0x1C0D};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    KeyDecoder decoder(terms[data[0] % std::size(terms)], fuzz_clock);
    if ((data[0] / std::size(terms)) & 1) decoder.set_character_set(&latin1);
    // The second byte sets the read sizes: bytes go in chunks of 1 to 8.
    uint8_t splits = data[1];
    data += 2;
    size -= 2;
    size_t at = 0, keys = 0;
    unsigned round = 0;
    DecodedKey key;
    TerminalReply reply;
    while (at < size) {
        size_t chunk = 1 + ((splits >> (round % 8)) & 7);
        if (chunk > size - at) chunk = size - at;
        decoder.push(data + at, chunk);
        at += chunk;
        if ((splits >> (round % 5)) & 1) {
            // The wait ran out here.
            now += 2000;
            decoder.expire();
            if (decoder.pending_ms() != -1) std::abort();
        }
        ++round;
        while (decoder.next(key)) ++keys;
        while (decoder.next_reply(reply)) ++keys;
        int pending = decoder.pending_ms();
        if (pending > 1000) std::abort();
    }
    now += 2000;
    decoder.expire();
    while (decoder.next(key)) ++keys;
    while (decoder.next_reply(reply)) ++keys;
    if (decoder.pending_ms() != -1 || keys > size) std::abort();
    // Typed after the longest wait: one read, or a byte at a time.
    const size_t step = (splits & 1) ? 1 : std::size(typed);
    size_t got = 0;
    for (size_t i = 0; i < std::size(typed); i += step) {
        decoder.push(typed + i, step);
        while (decoder.next(key)) {
            if (got == std::size(typed_codes) || key.kind != DecodedKey::Kind::Key || key.code != typed_codes[got]) std::abort();
            ++got;
        }
        if (decoder.next_reply(reply)) std::abort();
    }
    if (got != std::size(typed_codes) || decoder.pending_ms() != -1) std::abort();
    return 0;
}
