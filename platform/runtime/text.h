// Text and Byte data as the program uses them, and the operations on them.
//
// Text is a byte string in GBK: lengths and positions count bytes, positions start at 1, and a
// search that fails gives -1. A byte of 0x80 or above and the byte after it form one double-byte
// character; every scan steps over such a character whole, counting character boundaries from the
// text's first byte, so a sought text never matches from the second byte of a character. A lead
// byte that ends the text has no second byte and is a character of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

using Text = std::string;                 // GBK bytes; never holds a zero byte
using Bytes = std::vector<std::uint8_t>;  // a counted block of bytes
using TextList = std::vector<Text>;       // element n of the runtime's 1-based list is [n - 1]

// Searches `text` for `sought` from byte `start` on (1 or less: from the first byte; beyond the
// last byte: nothing). A start on a second byte begins at the next character. With `ignoreCase`
// A-Z and a-z compare equal in every compared byte. An empty `sought` gives 1 when at least one
// byte lies at or after the start, else -1.
int Find(std::string_view text, std::string_view sought, int start = 1, bool ignoreCase = false);

// The position of the last case-sensitive occurrence beginning at a character boundary, or -1.
// An empty `sought` behaves as in Find.
int FindBackward(std::string_view text, std::string_view sought);

int Len(std::string_view text);
Text Left(std::string_view text, int n);
Text Right(std::string_view text, int n);
// min(n, length - p + 1) bytes from position p; empty when p < 1, p > length or n <= 0.
Text Mid(std::string_view text, int p, int n);

// A-Z become a-z; a double-byte character is copied unchanged.
Text Lower(std::string_view text);

// Trim and RemoveSpaces treat the ASCII space and the ideographic space (A1 A1) as spaces. A lead
// byte that ends the text is dropped, and Trim then removes no trailing run.
Text Trim(std::string_view text);
Text RemoveSpaces(std::string_view text);

// Every occurrence of `sought`, from the left, at character boundaries, without overlap. An empty
// `sought` leaves the text unchanged.
Text Replace(std::string_view text, std::string_view sought, std::string_view replacement);

// Empty text: no pieces. Empty delimiter: the whole text as one piece. Otherwise every stretch
// before an occurrence (empty ones too), and the stretch after the last one only when not empty.
TextList Split(std::string_view text, std::string_view delimiter);
// The number of pieces Split gives, and a copy of piece n (from 1; empty when out of range),
// without making the other pieces.
int SplitCount(std::string_view text, std::string_view delimiter);
Text SplitPiece(std::string_view text, std::string_view delimiter, int n);

// Full-width GBK forms (A3A1..A3FE, and A1A1) become their one-byte forms; then leading white
// space, an optional sign and decimal digits are read, accumulating modulo 2^32.
std::int32_t ToInt(std::string_view text);

// Leading white space, one optional sign, decimal digits up to the first other byte; no digit
// gives 0. A value beyond the 64-bit range saturates at the nearest limit.
std::int64_t ToInt64(std::string_view text);

// Decimal digits with a leading minus sign when negative.
Text NumberText(std::int64_t value);

// A Text of n ASCII spaces (none when n <= 0).
Text Spaces(int n);

// The bytes up to the first zero byte, as Text.
Text ToText(std::span<const std::uint8_t> bytes);
// The bytes of the Text, without a terminating zero.
Bytes ToBytes(std::string_view text);
// Zero-filled Byte data of n bytes.
Bytes ZeroBytes(int n);
// Makes room for `capacity` bytes. A large block is backed by huge pages where the system offers
// them, so that filling it takes far fewer page faults.
void ReserveBytes(Bytes& bytes, std::size_t capacity);

// GBK to UTF-8 (what the drawing and the terminal speak), and back. Bytes that do not convert
// are replaced by U+FFFD (or '?' going back), so a result is always returned.
std::string GbkToUtf8(std::string_view gbk);
Text Utf8ToGbk(std::string_view utf8);

// Length in bytes of the character that starts at `i` (1 or 2).
inline std::size_t CharLen(std::string_view s, std::size_t i) {
  return (static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size()) ? 2 : 1;
}

}  // namespace rt
