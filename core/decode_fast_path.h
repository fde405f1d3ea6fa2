// The decoder's pure fast readers: word-at-a-time tests over UTF-8 include text that read the
// common shapes of values and count lines and characters, without branches that depend on the
// data where the lengths vary at random. Internal to the decoder's files; the encoder's
// counterpart is slot_fast_path.h.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/value_reader.h"

namespace vx {

// Characters in UTF-8 bytes: the bytes that are not continuation bytes.
inline uint64_t Utf8CharacterCount(const uint8_t* data, size_t size) {
  uint64_t count = 0;
  for (size_t i = 0; i < size; ++i) count += (data[i] & 0xC0) != 0x80;
  return count;
}

// The number of LF bytes, eight at a time.
inline uint64_t NewlineCount(const uint8_t* data, size_t size) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr uint64_t kNewlines = 0x0A0A0A0A0A0A0A0AULL;
  uint64_t count = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    const uint64_t x = word ^ kNewlines;  // a zero byte where an LF was
    // 0x80 in each byte that was zero, summed into the top byte by the multiplication.
    const uint64_t zeros = ~(((x & kLow7) + kLow7) | x | kLow7);
    count += ((zeros >> 7) * 0x0101010101010101ULL) >> 56;
  }
  for (; i < size; ++i) count += data[i] == '\n';
  return count;
}

// A value of the reader's compact shape, from at least 16 readable bytes at in, compared under
// the masks (the compact ones, or those without the comma for a line's last value). With
// comma, the value must be followed by its separator. Returns the byte plus its length (with
// the separator) times 256, or -1.
template <ValuePiece::Kind Group>
int ReadCompact(const ValueReader::Compact& c, const uint8_t* in, uint64_t maskLow,
                uint64_t maskHigh, bool comma) {
  uint64_t low, high;
  std::memcpy(&low, in, 8);
  std::memcpy(&high, in + 8, 8);
  if ((((low ^ c.patternLow) & maskLow) | ((high ^ c.patternHigh) & maskHigh)) != 0) return -1;
  const uint8_t* digits = in + c.groupAt;
  unsigned value;
  if constexpr (Group == ValuePiece::Kind::Hex2) {
    const auto& hex = kHexDigits;
    const unsigned h = hex[digits[0]], l = hex[digits[1]];
    if ((h | l) > 15) return -1;
    value = h * 16 + l;
  } else if constexpr (Group == ValuePiece::Kind::Binary8) {
    uint64_t word;
    std::memcpy(&word, digits, 8);
    if (((word ^ 0x3030303030303030ULL) & 0xFEFEFEFEFEFEFEFEULL) != 0) return -1;
    // Gathers the low bit of each byte, the first byte into the top bit.
    value = static_cast<unsigned>(((word & 0x0101010101010101ULL) * 0x8040201008040201ULL) >> 56);
  } else {
    const auto& dec = kDecimalDigits;
    const unsigned a = dec[digits[0]], b = dec[digits[1]], d = dec[digits[2]];
    value = a * 100 + b * 10 + d;
    if ((a > 9) | (b > 9) | (d > 9) | (value > 255)) return -1;
  }
  return static_cast<int>(value | ((comma ? c.unit : c.unit - c.separatorBytes) << 8));
}

// A decimal value without zero fill, from at least 4 readable bytes at in; as ReadCompact.
// Branch-free but for the answer, as the lengths vary at random: the length is where the first
// byte that is no digit stands, and the digits are weighed by it.
inline int ReadDecimal(const uint8_t* in, bool comma) {
  struct Weights {
    unsigned first, second, third;
  };
  static constexpr Weights kWeights[4] = {{0, 0, 0}, {1, 0, 0}, {10, 1, 0}, {100, 10, 1}};
  uint32_t word;
  std::memcpy(&word, in, 4);
  const uint32_t x = word ^ 0x30303030u;  // digits become 0 to 9
  // The top bit of each byte that is above 9.
  const uint32_t nonDigits = (((x & 0x7F7F7F7Fu) + 0x76767676u) | x) & 0x80808080u;
  const unsigned length = static_cast<unsigned>(std::countr_zero(nonDigits | 0x80000000u)) / 8;
  const Weights& w = kWeights[length == 4 ? 0 : length];
  const unsigned value =
      (x & 0xFF) * w.first + ((x >> 8) & 0xFF) * w.second + ((x >> 16) & 0xFF) * w.third;
  const bool endsThere = ((nonDigits >> (8 * length + 7)) & 1) != 0;
  const bool ok = (length - 1 < 3) & endsThere & (value <= 255) &
                  ((length == 1) | ((x & 0xFF) != 0)) & (!comma | (in[length] == ','));
  return ok ? static_cast<int>(value | ((length + comma) << 8)) : -1;
}

// The bit of each of the 64 bytes at in that is no decimal digit.
inline uint64_t NonDigitMask(const uint8_t* in) {
  uint64_t mask = 0;
  for (int k = 0; k < 8; ++k) {
    uint64_t word;
    std::memcpy(&word, in + 8 * k, 8);
    const uint64_t x = word ^ 0x3030303030303030ULL;  // digits become 0 to 9
    const uint64_t above9 =
        (((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
    // One bit per byte, byte i to bit i.
    mask |= (((above9 >> 7) * 0x0102040810204080ULL) >> 56) << (8 * k);
  }
  return mask;
}

// Whether a decimal value of so many digits (0 to 4, 4 standing for more) is one that the
// conversion writes: 0 to 255 without leading zeros.
static constexpr auto kDecimalValues = [] {
  std::array<std::array<bool, 1000>, 5> valid{};
  for (unsigned value = 0; value <= 255; ++value) {
    valid[value < 10 ? 1 : value < 100 ? 2 : 3][value] = true;
  }
  return valid;
}();

// A line's perLine decimal values without zero fill, each followed by "," but the last (which
// has one with lastComma); the bytes go to out and in moves past the last value and its comma.
// Each value ends where a byte that is no digit stands; those places come from a bit mask, so
// that reading one value does not wait for the length of the one before. The bytes from 3
// before in to 64 past the line must be readable. False where anything differs.
// The decoder calls it from a function of its own kept out of line: inlined into the reading of
// lines, it ran short of registers.
inline bool DecimalLine(const uint8_t*& in, uint8_t* out, uint64_t perLine, bool lastComma) {
  const auto lastValue = static_cast<size_t>(perLine - 1);
  const size_t longest = static_cast<size_t>(perLine) * 4;
  size_t start = 0;  // where the value begins, from in
  size_t i = 0;
  bool ok = true;
  for (size_t block = 0; block <= longest; block += 64) {
    uint64_t mask = NonDigitMask(in + block);
    while (mask != 0) {
      const size_t end = block + static_cast<size_t>(std::countr_zero(mask));
      mask &= mask - 1;
      const size_t length = end - start;
      // Every byte between start and end is a digit. The three bytes before the end and the
      // end itself, the bytes before the value masked out, so that no branch depends on its
      // length.
      uint32_t word;
      std::memcpy(&word, in + end - 3, 4);
      const unsigned before = 8 * (3 - static_cast<unsigned>(std::min<size_t>(length, 3)));
      const uint32_t x = (word ^ 0x30303030u) & (0xFFFFFFu << before) & 0xFFFFFFu;
      const unsigned value = (x & 0xFF) * 100 + ((x >> 8) & 0xFF) * 10 + ((x >> 16) & 0xFF);
      const bool valid = kDecimalValues[std::min<size_t>(length, 4)][value];
      const bool commaThere = (word >> 24) == ',';
      out[i] = static_cast<uint8_t>(value);
      if (i++ == lastValue) {
        in += end + lastComma;
        return ok & valid & (!lastComma | commaThere);
      }
      ok &= valid & commaThere;
      start = end + 1;
    }
  }
  return false;
}

}  // namespace vx
