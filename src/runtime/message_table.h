// The one read-only table of fixed texts, looked up by a 16-bit key.
#pragma once

#include <cstdint>
#include <span>

// The table in its stored form: "<<FMSG>>", then records of a 16-bit key
// (little-endian) and a NUL-terminated text, in ascending key order, ended
// by the record FFFFh.
std::span<const uint8_t> message_table_bytes();

// The key of a run-time error's text: 1000h plus the error number (01h..FFh).
constexpr uint16_t message_key_of_error(uint16_t error) { return static_cast<uint16_t>(0x1000 + error); }

// The text of the first record with this key (NUL-terminated), or nullptr
// when the search reaches the end record.
const uint8_t* find_message(uint16_t key);
