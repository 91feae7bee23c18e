#include "platform/runtime/text.h"

#include <iconv.h>

#include <cerrno>
#include <climits>
#include <algorithm>

namespace rt {
namespace {

inline unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

bool MatchAt(std::string_view text, std::size_t i, std::string_view sought, bool ignoreCase) {
  if (sought.size() > text.size() - i) return false;
  if (!ignoreCase) return text.compare(i, sought.size(), sought) == 0;
  for (std::size_t k = 0; k < sought.size(); ++k) {
    if (Fold(static_cast<unsigned char>(text[i + k])) != Fold(static_cast<unsigned char>(sought[k])))
      return false;
  }
  return true;
}

// First character boundary at or after byte index `from`.
std::size_t BoundaryAtOrAfter(std::string_view s, std::size_t from) {
  std::size_t i = 0;
  while (i < from && i < s.size()) i += CharLen(s, i);
  return i;
}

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
  const std::size_t from = start <= 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (from >= text.size()) return -1;
  if (sought.empty()) return 1;
  for (std::size_t i = BoundaryAtOrAfter(text, from); i < text.size(); i += CharLen(text, i)) {
    if (MatchAt(text, i, sought, ignoreCase)) return static_cast<int>(i) + 1;
  }
  return -1;
}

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

Text Left(std::string_view text, int n) {
  if (n <= 0) return {};
  return Text(text.substr(0, static_cast<std::size_t>(n)));
}

Text Right(std::string_view text, int n) {
  if (n <= 0) return {};
  const std::size_t k = std::min(static_cast<std::size_t>(n), text.size());
  return Text(text.substr(text.size() - k));
}

Text Mid(std::string_view text, int p, int n) {
  if (p < 1 || static_cast<std::size_t>(p) > text.size() || n <= 0) return {};
  return Text(text.substr(static_cast<std::size_t>(p) - 1, static_cast<std::size_t>(n)));
}

Text Lower(std::string_view text) {
  Text out(text);
  for (std::size_t i = 0; i < out.size(); i += CharLen(out, i)) {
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

Text Replace(std::string_view text, std::string_view sought, std::string_view replacement) {
  if (sought.empty()) return Text(text);
  Text out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (MatchAt(text, i, sought, false)) {
      out.append(text.substr(copied, i - copied));
      out.append(replacement);
      copied = i + sought.size();
      while (i < copied) i += CharLen(text, i);
    } else {
      i += CharLen(text, i);
    }
  }
  out.append(text.substr(std::min(copied, text.size())));
  return out;
}

TextList Split(std::string_view text, std::string_view delimiter) {
  TextList pieces;
  if (text.empty()) return pieces;
  if (delimiter.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t pieceStart = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (MatchAt(text, i, delimiter, false)) {
      pieces.emplace_back(text.substr(pieceStart, i - pieceStart));
      pieceStart = i + delimiter.size();
      while (i < pieceStart) i += CharLen(text, i);
    } else {
      i += CharLen(text, i);
    }
  }
  if (pieceStart < text.size()) pieces.emplace_back(text.substr(pieceStart));
  return pieces;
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
  std::uint32_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) value = value * 10u + static_cast<std::uint32_t>(s[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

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
    if (value < (INT64_MIN + digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? INT64_MIN : INT64_MAX;
  if (negative) return value;
  return value == INT64_MIN ? INT64_MAX : -value;
}

Text NumberText(std::int64_t value) { return std::to_string(value); }

Text Spaces(int n) { return n <= 0 ? Text() : Text(static_cast<std::size_t>(n), ' '); }

Text ToText(const Bytes& bytes) {
  std::size_t n = 0;
  while (n < bytes.size() && bytes[n] != 0) ++n;
  return Text(reinterpret_cast<const char*>(bytes.data()), n);
}

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes ZeroBytes(int n) { return n <= 0 ? Bytes() : Bytes(static_cast<std::size_t>(n), 0); }

namespace {

std::string Convert(const char* to, const char* from, std::string_view in, std::string_view bad) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.resize(in.size() * 2 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  std::size_t used = 0;
  while (srcLeft > 0) {
    char* dst = out.data() + used;
    std::size_t dstLeft = out.size() - used;
    const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // An invalid or incomplete sequence: replace one byte and go on.
      if (out.size() - used < bad.size()) out.resize(out.size() * 2 + bad.size());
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
