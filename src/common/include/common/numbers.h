#pragma once
// Numbers: a 64-bit value from two 32-bit words, and CRC-8.
#include <stdint.h>

// The high word (0 to 255 and negative values kept, 256 and above replaced by 0) as the upper half
// and the low word, zero-extended, as the lower half.
int64_t MakeInt64(int high, int low);

// CRC-8/MAXIM (Dallas 1-Wire: polynomial x^8 + x^5 + x^4 + 1 reflected, initial 0, no final XOR)
// over `length` bytes; 0 for a length of 0 or less.
uint8_t crc8(const uint8_t* data, int length);
