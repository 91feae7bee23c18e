// The text work of a request: checks, header lines, proxies, addresses and redirects.
#include "platform/inet/request_text.h"

#include "platform/inet/curl_library.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace inet {
namespace {

bool IsTokenChar(unsigned char c) {
  // The test for 0 is needed because strchr also finds the terminating NUL of its list, which
  // would make NUL a token character.
  return std::isalnum(c) || (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for negative values, which bytes from 0x80 up become
    // where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Bytes that an address may not carry as they are become %XX.
std::string EncodeUnsafe(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // A space becomes %20 and byte 0xE9 becomes %E9 (0xE9 >> 4 is 14, 0xE9 & 15 is 9). The percent
    // sign itself passes unchanged, so text that is already encoded is not encoded twice.
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct UrlDeleter {
  void operator()(CURLU* u) const { Curl().url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Copies the part out and gives libcurl's allocation back with its own free function. A part that
// cannot be had comes back empty.
std::string UrlPart(CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (Curl().url_get(u, part, &value, flags) != CURLUE_OK || !value) return {};
  std::string out = value;
  Curl().free(value);
  return out;
}

UrlHandle ParseUrl(const std::string& url) {
  // These functions can be called before any Internet handle is opened, so the libraries are
  // loaded here if need be.
  if (!LoadCurl()) return nullptr;
  UrlHandle u(Curl().url());
  if (!u || Curl().url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return nullptr;
  return u;
}

}  // namespace

bool IsSingleLine(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set; without it the set would end after the line
  // feed.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

bool IsPlainHost(std::string_view host) {
  if (host.empty()) return false;
  for (unsigned char c : host) {
    // The first test already refuses NUL, so strchr never matches its own terminator. A colon is
    // allowed, for IPv6 addresses.
    if (c <= 0x20 || c == 0x7F || std::strchr("/?#@\\", c) != nullptr) return false;
  }
  return true;
}

// Cuts at CR LF first, so a CR or LF still inside a line stands alone and fails the whole text.
// "A: 1", an empty line and "B: 2" give two lines, while "A : 1" fails because a blank is no token
// character. After a failure the list may hold the lines read before it.
bool SplitHeaderLines(std::string_view text, std::vector<std::string>* lines) {
  lines->clear();
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    if (line.empty()) continue;
    if (!IsSingleLine(line)) return false;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
    lines->emplace_back(line);
  }
  return true;
}

bool HasHeader(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos &&
        EqualsIgnoreCase(std::string_view(line).substr(0, colon), name))
      return true;
  }
  return false;
}

// libcurl takes "Name:" without a value as an order to leave that header out, and "Name;" as a
// header to send empty. The line must contain a colon, as those from SplitHeaderLines do.
std::string CurlHeaderLine(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (!TrimBlanks(std::string_view(line).substr(colon + 1)).empty()) return line;
  return line.substr(0, colon) + ";";
}

// The two outputs are written only once the whole list has been accepted; one bad entry fails it
// all and leaves them as they were.
bool ParseProxyList(std::string_view proxyList, std::string* httpProxy, std::string* httpsProxy) {
  std::string http, plain, https;
  bool any = false;
  std::size_t pos = 0;
  while (pos < proxyList.size()) {
    const std::size_t end = proxyList.find_first_of(" ;", pos);
    std::string_view entry = proxyList.substr(pos, end == std::string_view::npos ? end : end - pos);
    pos = end == std::string_view::npos ? proxyList.size() : end + 1;
    if (entry.empty()) continue;
    std::string_view scheme;
    const std::size_t eq = entry.find('=');
    if (eq != std::string_view::npos) {
      scheme = entry.substr(0, eq);
      entry.remove_prefix(eq + 1);
      if (!IsToken(scheme)) return false;
    }
    // Only a host name or address, a colon and a port from 1 to 65535 name a proxy.
    const std::size_t colon = entry.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view host = entry.substr(0, colon);
    const std::string_view port = entry.substr(colon + 1);
    // At most five digits keeps the number small enough for strtol before the range is checked.
    bool portOk = !port.empty() && port.size() <= 5;
    for (char c : port) portOk = portOk && c >= '0' && c <= '9';
    // The split was at the last colon, so a colon left in the host means an IPv6 address or a
    // stray field, and both are refused.
    if (!IsPlainHost(host) || host.find(':') != std::string_view::npos || !portOk) return false;
    const long number = std::strtol(std::string(port).c_str(), nullptr, 10);
    if (number < 1 || number > 65535) return false;
    any = true;
    std::string* slot = nullptr;
    if (eq == std::string_view::npos) {
      slot = &plain;
    } else if (EqualsIgnoreCase(scheme, "http")) {
      slot = &http;
    } else if (EqualsIgnoreCase(scheme, "https")) {
      slot = &https;
    }
    // An entry for another scheme serves no request of ours; of each kind the first one counts.
    if (slot && slot->empty()) *slot = std::string(entry);
  }
  // A list that is empty or holds only separators names no proxy and fails.
  if (!any) return false;
  *httpProxy = http.empty() ? plain : http;
  *httpsProxy = https;
  return true;
}

std::string RequestUrl(bool secure, const std::string& host, unsigned port, std::string_view path) {
  std::string url = secure ? "https://" : "http://";
  if (host.find(':') != std::string::npos && host.front() != '[') {
    url += "[" + host + "]";
  } else {
    url += host;
  }
  if (port != 0) url += ":" + std::to_string(port);
  if (path.empty() || path.front() != '/') url += '/';
  url += EncodeUnsafe(path);
  return url;
}

std::string ResolveRedirect(const std::string& base, std::string_view location) {
  UrlHandle u = ParseUrl(base);
  if (!u) return {};
  const std::string target = EncodeUnsafe(location);
  if (Curl().url_set(u.get(), CURLUPART_URL, target.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return {};
  const std::string scheme = UrlPart(u.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") return {};
  return UrlPart(u.get(), CURLUPART_URL);
}

std::string OriginOf(const std::string& url) {
  UrlHandle u = ParseUrl(url);
  if (!u) return {};
  return UrlPart(u.get(), CURLUPART_SCHEME) + "://" + UrlPart(u.get(), CURLUPART_HOST) + ":" +
         UrlPart(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

// Matches lower case only; a text shorter than the prefix simply compares unequal.
bool IsHttps(const std::string& url) { return url.compare(0, 8, "https://") == 0; }

}  // namespace inet
