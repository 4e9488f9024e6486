// The running process: the machine it runs on and where DOS loaded it.
#pragma once

#include <cstdint>

#include "pc/machine.h"

Machine& machine();

// The load image: the program segment prefix, then the dialogue's code
// (paragraph PSP + 10h), then the data segment with the static data, the
// stack and the string space.
namespace image {
constexpr uint16_t code_paragraphs_after_psp = 0x10;
// 1 KiB: the dialogue's code is short. The data segment's transfer buffer
// then lies in the same page of the stand-in's memory as the PSP.
constexpr uint16_t code_size_paragraphs = 0x40;
constexpr uint16_t data_paragraphs_after_psp = code_paragraphs_after_psp + code_size_paragraphs;
// Offsets in the data segment.
constexpr uint16_t transfer_buffer = 0x0100;  // 256 bytes for DOS calls
constexpr uint16_t transfer_buffer_bytes = 0x100;
constexpr uint16_t static_data_bytes = 0x0800;
constexpr uint16_t stack_bytes = 2048;
constexpr uint16_t stack_top = static_data_bytes + stack_bytes;
}  // namespace image

uint16_t psp_segment();
uint16_t code_segment();
uint16_t data_segment();

// Binds the process to the machine DOS started it on (DS = ES = PSP at entry).
void attach_process(Machine& machine, uint16_t psp_segment);
