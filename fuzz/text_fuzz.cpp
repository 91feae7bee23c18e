// Every text routine must accept every byte string: no read past its end, no crash, no hang.
// The input is cut into a few texts at 0xFF bytes and an integer from its first bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime/text.h"
#include "util/util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t n = 0;
  if (size >= 4) {
    std::memcpy(&n, data, 4);
    n %= 1000;
  }
  std::vector<std::string> parts(3);
  std::size_t k = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && k < 2) {
      ++k;
      continue;
    }
    parts[k].push_back(static_cast<char>(data[i]));
  }
  const std::string& a = parts[0];
  const std::string& b = parts[1];
  const std::string& c = parts[2];

  (void)rt::Find(a, b, n, (n & 1) != 0);
  (void)rt::FindBackward(a, b);
  (void)rt::Left(a, n);
  (void)rt::Right(a, n);
  (void)rt::Mid(a, n, n / 3);
  (void)rt::Lower(a);
  (void)rt::Trim(a);
  (void)rt::RemoveSpaces(a);
  (void)rt::Replace(a, b, c);
  (void)rt::Split(a, b);
  (void)rt::ToInt(a);
  (void)rt::ToInt64(a);
  (void)rt::GbkToUtf8(a);
  (void)rt::Utf8ToGbk(a);

  (void)util::TextBetween(a, b, c, n, (n & 2) != 0);
  (void)util::HeaderValue(a);
  (void)util::UrlHost(a, (n & 1) != 0, (n & 2) != 0);
  (void)util::UrlPort(a);
  (void)util::UrlPath(a);
  std::string oldCookies = a, newCookies = b;
  (void)util::MergeCookies(oldCookies, newCookies);
  (void)util::CookieName(a);
  (void)util::HasCookieName(rt::Split(a, ";"), b);
  (void)util::SplitUnique(a, b);
  (void)util::IndexOfText(rt::Split(a, b), c);
  (void)util::CountLines(a);
  (void)util::NthLine(a, n);
  (void)util::RandomText(n, n + (n & 0xFF), n % 4);
  return 0;
}
