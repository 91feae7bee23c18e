// Text between markers, header values, and the host, port and path of an address.
#include "platform/runtime/text.h"
#include "util/util.h"

namespace util {

Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int start,
                 bool caseSensitive) {
  static const Text kQuoteName = "#\xD2\xFD\xBA\xC5";  // #引号
  const Text startMark = rt::Replace(startMarker, kQuoteName, "\"");
  const Text endMark = rt::Replace(endMarker, kQuoteName, "\"");
  const int p = rt::Find(text, startMark, start, !caseSensitive);
  if (p == -1) return {};
  // Positions count from 1: for "a[b]c" between "[" and "]", p = 2, s = 3 and e = 4, which leaves
  // one byte, "b".
  const int s = p + rt::Len(startMark);
  const int e = rt::Find(text, endMark, s, !caseSensitive);
  if (e == -1) return {};
  return rt::Mid(text, s, e - s);
}

Text HeaderValue(const Text& line) {
  const int p = rt::Find(line, ":");
  if (p == -1) return {};
  // Splits at the first colon, so later ones stay in the value: "Host: a:80" gives "a:80".
  return rt::Trim(rt::Right(line, rt::Len(line) - p));
}

Text UrlHost(const Text& address, bool lastTwoLabels, bool keepPort) {
  Text w = rt::Lower(address);
  // The closing slash gives TextBetween an end marker even for a bare host.
  if (w.empty() || w.back() != '/') w += '/';
  Text hostPart;
  if (rt::Left(w, 8) == "https://") {
    hostPart = TextBetween(w, "https://", "/");
  } else {
    if (rt::Find(w, "http://") == -1) w = "http://" + w;
    hostPart = TextBetween(w, "http://", "/");
  }
  if (lastTwoLabels) {
    const TextList labels = rt::Split(hostPart, ".");
    if (labels.size() > 1) hostPart = labels[labels.size() - 2] + "." + labels.back();
  }
  if (keepPort) return hostPart;
  const int colon = rt::Find(hostPart, ":");
  return colon == -1 ? hostPart : rt::Left(hostPart, colon - 1);
}

bool UrlIsHttps(const Text& address) { return rt::Lower(rt::Left(address, 5)) == "https"; }

std::int32_t UrlPort(const Text& address) {
  const Text h = UrlHost(address, false, true);
  const int p = rt::FindBackward(h, ":");
  if (p != -1) return rt::ToInt(rt::Right(h, rt::Len(h) - p));
  return UrlIsHttps(address) ? 443 : 80;
}

Text UrlPath(const Text& address) {
  const Text h = UrlHost(address);
  // UrlHost returns lower case, so the host is looked up ignoring case.
  const int p = rt::Find(address, h, 1, true);
  const int q = rt::Find(address, "/", p, true);
  if (q > 0) return rt::Right(address, rt::Len(address) - q + 1);
  return "/";
}

}  // namespace util
