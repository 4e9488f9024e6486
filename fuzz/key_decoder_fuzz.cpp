// Fuzzes the terminal key decoder: any bytes, split across reads anywhere,
// with the host's wait for the rest of a sequence ending at any point. The
// decoder must not crash, and what it holds must never ask for a wait
// longer than its Esc timeout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "host/key_decoder.h"

namespace {

// The terminal types whose key forms the decoder knows.
constexpr const char* terms[] = {"xterm-256color", "tmux-256color", "screen", "linux", "vt100", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    KeyDecoder decoder(terms[data[0] % std::size(terms)]);
    // The second byte sets the read sizes: bytes go in chunks of 1 to 8.
    uint8_t splits = data[1];
    data += 2;
    size -= 2;
    size_t at = 0;
    unsigned round = 0;
    while (at < size) {
        size_t chunk = 1 + ((splits >> (round % 8)) & 7);
        if (chunk > size - at) chunk = size - at;
        decoder.push(data + at, chunk);
        at += chunk;
        if ((splits >> (round % 5)) & 1) decoder.expire();  // the Esc wait ran out here
        ++round;
        DecodedKey key;
        while (decoder.next(key)) {
        }
        int pending = decoder.pending_ms();
        if (pending > 1000) std::abort();  // a wait longer than the Esc timeout
    }
    return 0;
}
