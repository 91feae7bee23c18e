// What a server answers enters as text: the header digest of WebRequest (Location, the cookies
// set, their merge with the caller's) and the resolution of a redirect's Location against the
// address asked for must take any bytes without crashing or hanging. The input is cut at its
// first 0xFF byte into a raw header block, as the Internet functions would hand it over, and a
// Location value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/inet/request_text.h"
#include "util/web_request.h"

namespace {

std::string g_block;

HINTERNET Handle() { return reinterpret_cast<HINTERNET>(0x10); }
HINTERNET Open(const char*, DWORD, const char*, const char*, DWORD) { return Handle(); }
HINTERNET Connect(HINTERNET, const char*, INTERNET_PORT, const char*, const char*, DWORD, DWORD,
                  DWORD_PTR) {
  return Handle();
}
HINTERNET OpenRequest(HINTERNET, const char*, const char*, const char*, const char*, const char**,
                      DWORD, DWORD_PTR) {
  return Handle();
}
BOOL Send(HINTERNET, const char*, DWORD, const void*, DWORD) { return TRUE; }
BOOL Read(HINTERNET, void*, DWORD, DWORD* read) {
  *read = 0;
  return TRUE;
}
// As HttpQueryInfoA: the block up to its first NUL, when it fits with its NUL.
BOOL Query(HINTERNET, DWORD, void* buffer, DWORD* length, DWORD*) {
  const std::string text = g_block.substr(0, g_block.find('\0'));
  if (text.size() + 1 > *length) return FALSE;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *length = static_cast<DWORD>(text.size());
  return TRUE;
}
BOOL Close(HINTERNET) { return TRUE; }

const util::InetApi kAnswering{Open, Connect, OpenRequest, Send, Read, Query, Close};

const char* const kBases[] = {"https://img.tamsel.test/a/b.png?x=1", "http://127.0.0.1:8080/",
                              "https://[::1]/p/q", "http://h/"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = std::min(input.find('\xFF'), input.size());
  g_block = input.substr(0, cut);
  const std::string location = cut < input.size() ? input.substr(cut + 1) : std::string();
  const bool withCookies = size > 0 && (data[0] & 1);

  rt::Text cookies = "a=1; b=2", newCookies, rawHeaders, locationOut;
  util::WebRequestOver(kAnswering, kBases[size % 4], 0, nullptr, withCookies ? &cookies : nullptr,
                       &newCookies, nullptr, &locationOut, false, nullptr, nullptr, &rawHeaders);

  const std::string target = inet::ResolveRedirect(kBases[size % 4], location);
  if (!target.empty()) {
    if (target.rfind("http://", 0) != 0 && target.rfind("https://", 0) != 0) __builtin_trap();
    (void)inet::OriginOf(target);
  }
  return 0;
}
