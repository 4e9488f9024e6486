// Fuzzes the terminal key decoder: any bytes, split across reads anywhere,
// with the host's wait for the rest of a sequence ending at any point. The
// decoder must not crash, never make more keys and replies than it was
// given bytes, never ask for a wait longer than its wait for the rest of a
// terminal's reply, and hold nothing once a wait is over.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "host/keys/key_decoder.h"

namespace {

// Terminal types with different key strings in terminfo, and none.
constexpr const char* terms[] = {"xterm-256color", "tmux-256color", "screen", "linux", "vt100", ""};

// The decoder's clock: moved on by the harness where a wait runs out.
std::chrono::steady_clock::time_point now;
std::chrono::steady_clock::time_point fuzz_clock() { return now; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    KeyDecoder decoder(terms[data[0] % std::size(terms)], fuzz_clock);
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
            now += std::chrono::seconds(2);
            decoder.expire();
            if (decoder.pending_ms() != -1) std::abort();
        }
        ++round;
        while (decoder.next(key)) ++keys;
        while (decoder.next_reply(reply)) ++keys;
        int pending = decoder.pending_ms();
        if (pending > 1000) std::abort();
    }
    now += std::chrono::seconds(2);
    decoder.expire();
    while (decoder.next(key)) ++keys;
    while (decoder.next_reply(reply)) ++keys;
    if (decoder.pending_ms() != -1 || keys > size) std::abort();
    return 0;
}
