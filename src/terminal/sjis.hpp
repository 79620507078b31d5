// The byte classes of Shift-JIS: one-byte characters, and the lead and trail
// bytes of two-byte ones.
#pragma once

namespace terminal {

constexpr bool is_sjis_katakana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }  // half-width
// ASCII and half-width katakana.
constexpr bool is_sjis_single(unsigned char b) { return b <= 0x7F || is_sjis_katakana(b); }
constexpr bool is_sjis_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool is_sjis_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace terminal
