/*
 * Works on GBK byte strings whose character boundaries can only be found by walking forward from
 * the first byte, since a second byte may look like ASCII or like a lead byte. The case-sensitive
 * Find, Replace and the split functions share one fast scanner, NextMatch, which must be started
 * on a boundary; AdvanceBoundary and BoundaryAtOrAfter supply one. Split, SplitCount and
 * SplitPiece run the same walk with different callbacks, so their pieces agree. The number
 * parsers, byte helpers and iconv conversions stand apart from the scanning. No state is kept
 * between calls.
 */
#include "platform/runtime/text.h"

#include <iconv.h>
#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace rt {
namespace {

inline unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Needs `i` <= text.size(), or the subtraction wraps around. The caller also has to see that `i`
// is a character boundary; this only compares bytes.
bool MatchAt(std::string_view text, std::size_t i, std::string_view sought, bool ignoreCase) {
  if (sought.size() > text.size() - i) return false;
  if (!ignoreCase) {
    for (std::size_t k = 0; k < sought.size(); ++k)
      if (text[i + k] != sought[k]) return false;
    return true;
  }
  for (std::size_t k = 0; k < sought.size(); ++k) {
    if (Fold(static_cast<unsigned char>(text[i + k])) !=
        Fold(static_cast<unsigned char>(sought[k])))
      return false;
  }
  return true;
}

// The first character boundary at or after `p`, given a boundary `b` <= p. Runs of bytes below
// 0x80 are skipped eight at a time: they hold no double-byte character.
std::size_t AdvanceBoundary(std::string_view s, std::size_t b, std::size_t p) {
  const char* d = s.data();
  while (b < p) {
    while (b + 8 <= p) {
      std::uint64_t word;
      std::memcpy(&word, d + b, 8);
      // A high bit in the word means a double-byte character may begin here, so the loops below go
      // on in smaller steps.
      if (word & 0x8080808080808080ull) break;
      b += 8;
    }
    while (b < p && static_cast<unsigned char>(d[b]) < 0x80) ++b;
    if (b < p) b += CharLen(s, b);
  }
  return b;
}

// The position of the first case-sensitive occurrence of `sought` (not empty) that begins at a
// character boundary at or after the boundary `from`; npos when there is none. Eight bytes at a
// time are skipped while they hold neither a byte of 0x80 or above nor the first sought byte.
std::size_t NextMatch(std::string_view s, std::size_t from, std::string_view sought) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const auto first = static_cast<unsigned char>(sought[0]);
  const std::uint64_t firstEverywhere = kOnes * first;
  const char* d = s.data();
  const std::size_t n = s.size();
  std::size_t b = from;
  while (b < n) {
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi8(static_cast<char>(first));
    while (b + 16 <= n) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + b));
      // One bit per byte, set for a high byte or the first sought byte; the lowest set bit is the
      // nearest place to stop.
      const int stop = _mm_movemask_epi8(chunk) | _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, firsts));
      if (stop) {
        b += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
        break;
      }
      b += 16;
    }
#endif
    while (b + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, d + b, 8);
      const std::uint64_t x = word ^ firstEverywhere;  // a zero byte where the first byte is
      // The subtraction borrows into a byte's high bit only if some byte of `x` is zero, so the
      // test is exact for the word as a whole, though not for which byte matched.
      if ((word & kHighs) || ((x - kOnes) & ~x & kHighs)) break;
      b += 8;
    }
    if (b >= n) break;
    if (static_cast<unsigned char>(d[b]) == first && MatchAt(s, b, sought, false)) return b;
    // A candidate that failed, or a double-byte character, is stepped over whole before the fast
    // loops resume.
    b += CharLen(s, b);
  }
  return std::string_view::npos;
}

// First character boundary at or after byte index `from`.
std::size_t BoundaryAtOrAfter(std::string_view s, std::size_t from) {
  return AdvanceBoundary(s, 0, std::min(from, s.size()));
}

// `len` must come from CharLen at `i`: a value of 2 guarantees that s[i + 1] exists.
bool IsSpaceAt(std::string_view s, std::size_t i, std::size_t len) {
  if (len == 1) return s[i] == ' ';
  return static_cast<unsigned char>(s[i]) == 0xA1 && static_cast<unsigned char>(s[i + 1]) == 0xA1;
}

// The text without a lead byte that would end it.
std::string_view WholeCharacters(std::string_view s, bool* cut) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 == s.size()) {
      *cut = true;
      return s.substr(0, i);
    }
    i += CharLen(s, i);
  }
  *cut = false;
  return s;
}

}  // namespace

int Find(std::string_view text, std::string_view sought, int start, bool ignoreCase) {
  // From 1-based to 0-based: searching "abcabc" for "abc" with start 2 gives from = 1, a match at
  // index 3 and the result 4.
  const std::size_t from = start <= 1 ? 0 : static_cast<std::size_t>(start) - 1;
  // Tested before the empty `sought`, so a start beyond the end gives -1 even then.
  if (from >= text.size()) return -1;
  if (sought.empty()) return 1;
  if (!ignoreCase) {
    const std::size_t p = NextMatch(text, BoundaryAtOrAfter(text, from), sought);
    return p == std::string_view::npos ? -1 : static_cast<int>(p) + 1;
  }
  // NextMatch looks for one exact first byte, so the case-blind search tries each character in
  // turn.
  for (std::size_t i = BoundaryAtOrAfter(text, from); i < text.size(); i += CharLen(text, i)) {
    if (MatchAt(text, i, sought, ignoreCase)) return static_cast<int>(i) + 1;
  }
  return -1;
}

// Scans forward and keeps the latest hit, as boundaries can't be told from the end. Occurrences
// may overlap: "aa" in "aaa" gives 2.
int FindBackward(std::string_view text, std::string_view sought) {
  if (text.empty()) return -1;
  if (sought.empty()) return 1;
  int last = -1;
  for (std::size_t i = 0; i < text.size(); i += CharLen(text, i)) {
    if (MatchAt(text, i, sought, false)) last = static_cast<int>(i) + 1;
  }
  return last;
}

int Len(std::string_view text) { return static_cast<int>(text.size()); }

// Counts bytes, so a cut may leave half of a double-byte character at the end. An `n` beyond the
// length gives the whole text.
Text Left(std::string_view text, int n) {
  if (n <= 0) return {};
  return Text(text.substr(0, static_cast<std::size_t>(n)));
}

Text Right(std::string_view text, int n) {
  if (n <= 0) return {};
  // Without the clamp the subtraction below would wrap around for an `n` larger than the text.
  const std::size_t k = std::min(static_cast<std::size_t>(n), text.size());
  return Text(text.substr(text.size() - k));
}

Text Mid(std::string_view text, int p, int n) {
  // The check on `p` also keeps substr from throwing; an `n` that reaches past the end is cut by
  // substr itself.
  if (p < 1 || static_cast<std::size_t>(p) > text.size() || n <= 0) return {};
  return Text(text.substr(static_cast<std::size_t>(p) - 1, static_cast<std::size_t>(n)));
}

Text Lower(std::string_view text) {
  Text out(text);
  for (std::size_t i = 0; i < out.size(); i += CharLen(out, i)) {
    // A second byte can lie in A-Z, and changing it would make another character; hence only
    // one-byte characters are folded.
    if (CharLen(out, i) == 1) out[i] = static_cast<char>(Fold(static_cast<unsigned char>(out[i])));
  }
  return out;
}

Text Trim(std::string_view text) {
  bool cut = false;
  std::string_view s = WholeCharacters(text, &cut);
  std::size_t begin = 0;
  while (begin < s.size()) {
    const std::size_t len = CharLen(s, begin);
    if (!IsSpaceAt(s, begin, len)) break;
    begin += len;
  }
  if (cut) return Text(s.substr(begin));
  // The end of the last character that is not a space.
  std::size_t end = begin;
  // Going backward could take a second byte for a space: 81 20 counts as one character here and is
  // kept. A text of spaces alone leaves end == begin and gives an empty result.
  for (std::size_t i = begin; i < s.size();) {
    const std::size_t len = CharLen(s, i);
    if (!IsSpaceAt(s, i, len)) end = i + len;
    i += len;
  }
  return Text(s.substr(begin, end - begin));
}

Text RemoveSpaces(std::string_view text) {
  bool cut = false;
  std::string_view s = WholeCharacters(text, &cut);
  Text out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = CharLen(s, i);
    if (!IsSpaceAt(s, i, len)) out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

// The search goes on in the source text, never in the output, so a replacement that contains
// `sought` isn't replaced again: "aa" with "a" to "aa" gives "aaaa".
Text Replace(std::string_view text, std::string_view sought, std::string_view replacement) {
  if (sought.empty()) return Text(text);
  Text out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t boundary = 0;
  for (std::size_t p; (p = NextMatch(text, boundary, sought)) != std::string_view::npos;) {
    out.append(text.substr(copied, p - copied));
    out.append(replacement);
    copied = p + sought.size();
    // `copied` may fall inside a character when `sought` ends in a lone lead byte. For B0 A1 41
    // and sought B0, copied is 1 and boundary is 2: A1 is still copied out, but no match may start
    // there.
    boundary = AdvanceBoundary(text, p, copied);
  }
  out.append(text.substr(copied));
  return out;
}

namespace {

// Calls `piece(start, length)` for each piece of the split, in order, until it returns false.
template <class PieceFn>
void ForEachPiece(std::string_view text, std::string_view delimiter, PieceFn piece) {
  if (text.empty()) return;
  if (delimiter.empty()) {
    piece(std::size_t{0}, text.size());
    return;
  }
  std::size_t pieceStart = 0;
  std::size_t boundary = 0;
  for (std::size_t p; (p = NextMatch(text, boundary, delimiter)) != std::string_view::npos;) {
    if (!piece(pieceStart, p - pieceStart)) return;
    pieceStart = p + delimiter.size();
    boundary = AdvanceBoundary(text, p, pieceStart);
  }
  // A delimiter at the very end adds no piece, one at the start does: "a,b," gives "a" and "b",
  // while ",a" gives an empty piece and "a".
  if (pieceStart < text.size()) piece(pieceStart, text.size() - pieceStart);
}

}  // namespace

TextList Split(std::string_view text, std::string_view delimiter) {
  TextList pieces;
  ForEachPiece(text, delimiter, [&](std::size_t start, std::size_t length) {
    pieces.emplace_back(text.substr(start, length));
    return true;
  });
  return pieces;
}

int SplitCount(std::string_view text, std::string_view delimiter) {
  int count = 0;
  ForEachPiece(text, delimiter, [&](std::size_t, std::size_t) {
    ++count;
    return true;
  });
  return count;
}

Text SplitPiece(std::string_view text, std::string_view delimiter, int n) {
  Text result;
  int index = 0;
  ForEachPiece(text, delimiter, [&](std::size_t start, std::size_t length) {
    // Counting stops the walk at piece `n`, so the rest of the text isn't searched. An `n` below 1
    // ends it at the first piece with an empty result.
    if (++index < n) return true;
    if (index == n) result.assign(text.substr(start, length));
    return false;
  });
  return result;
}

namespace {

bool IsWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text with the full-width forms of ASCII and the ideographic space made one-byte.
Text NarrowFullWidth(std::string_view text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharLen(text, i);
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = len == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (len == 2 && a == 0xA3 && b >= 0xA1 && b <= 0xFE) {
      // Maps A3A1..A3FE onto 0x21..0x7E: A3 B1 becomes B1 - A1 + 21 = 0x31, the digit '1'.
      out.push_back(static_cast<char>(b - 0xA1 + 0x21));
    } else if (len == 2 && a == 0xA1 && b == 0xA1) {
      out.push_back(' ');
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
  }
  return out;
}

}  // namespace

std::int32_t ToInt(std::string_view text) {
  const Text s = NarrowFullWidth(text);
  std::size_t i = 0;
  while (i < s.size() && IsWhite(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Unsigned arithmetic makes the wrap-around well defined, where signed overflow would not be:
  // "4294967297" gives 1.
  std::uint32_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    value = value * 10u + static_cast<std::uint32_t>(s[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

// Unlike ToInt, this reads the bytes as they are, so a full-width digit ends the number.
std::int64_t ToInt64(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsWhite(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Accumulate as a negative number, whose range is one larger, and saturate.
  std::int64_t value = 0;
  bool saturated = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    const int digit = s[i] - '0';
    // Division truncates toward zero, which makes this the smallest value that can still take the
    // digit. At -922337203685477580 a digit 8 fits and reaches INT64_MIN; a digit 9 has the limit
    // -922337203685477579 and saturates.
    if (value < (INT64_MIN + digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 - digit;
  }
  // The flag decides whatever `value` holds, since later, smaller digits may still have been added
  // to it.
  if (saturated) return negative ? INT64_MIN : INT64_MAX;
  if (negative) return value;
  // INT64_MIN has no positive counterpart, so negating it would overflow; "9223372036854775808"
  // gives INT64_MAX.
  return value == INT64_MIN ? INT64_MAX : -value;
}

Text NumberText(std::int64_t value) { return std::to_string(value); }

Text Spaces(int n) { return n <= 0 ? Text() : Text(static_cast<std::size_t>(n), ' '); }

Text ToText(std::span<const std::uint8_t> bytes) {
  // An empty span may have a null data pointer, which memchr must not be given.
  const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  const std::size_t n =
      zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes.data())
           : bytes.size();
  return Text(reinterpret_cast<const char*>(bytes.data()), n);
}

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes ZeroBytes(int n) { return n <= 0 ? Bytes() : Bytes(static_cast<std::size_t>(n), 0); }

void ReserveBytes(Bytes& bytes, std::size_t capacity) {
  if (capacity <= bytes.capacity()) return;
  bytes.reserve(capacity);
  constexpr std::uintptr_t kHugePage = 2u << 20;
  // A block of at least two huge pages holds a whole aligned one wherever it begins.
  if (bytes.capacity() < 2 * kHugePage) return;
  // Only the whole huge pages inside the block; the kernel may decline, which costs nothing.
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  // Rounds the start up and the end down: a block at 0x300000 of 0x500000 bytes gives 0x400000 to
  // 0x800000. The range must not reach memory outside the block, and madvise needs an aligned
  // start.
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes.capacity()) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

namespace {

std::string Convert(const char* to, const char* from, std::string_view in, std::string_view bad) {
  // Plain ASCII reads the same in GBK and in UTF-8: no converter needs to be loaded for it.
  if (std::all_of(in.begin(), in.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(in);
  iconv_t cd = iconv_open(to, from);
  // With no converter available the caller gets its input back unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.resize(in.size() * 2 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  std::size_t used = 0;
  while (srcLeft > 0) {
    // Computed anew in each round, because a resize may have moved the buffer.
    char* dst = out.data() + used;
    std::size_t dstLeft = out.size() - used;
    const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    if (r != static_cast<std::size_t>(-1)) break;
    // iconv has already advanced `src` and `srcLeft` past what it converted, so the next round
    // continues there with more room.
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // An invalid or incomplete sequence: replace one byte and go on.
      if (out.size() - used < bad.size()) out.resize(out.size() * 2 + bad.size());
      // Overwrites bytes already in the buffer, so its size stays the same. As only one input byte
      // is skipped, a three-byte UTF-8 character that iconv rejects can leave three '?'.
      out.replace(used, bad.size(), bad);
      used += bad.size();
      ++src;
      --srcLeft;
    }
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD"); }

Text Utf8ToGbk(std::string_view utf8) { return Convert("GBK", "UTF-8", utf8, "?"); }

}  // namespace rt
