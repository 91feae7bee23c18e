// The text work of a request before libcurl sees it: checking what the caller passed, the header
// lines in the form libcurl sends verbatim, the proxy for a scheme, addresses and redirects.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inet {

// True when `text` holds no CR, LF or NUL byte: nothing in it can end a line of the request.
bool IsSingleLine(std::string_view text);
// True for a non-empty run of the characters an HTTP token (a method or a header name) allows.
bool IsToken(std::string_view text);
// True for a host libcurl can take as it stands: no control byte, space or byte of an address's
// other parts ("/?#@\").
bool IsPlainHost(std::string_view host);

// The lines of a CR LF separated header text, empty ones left out. False when a line holds a lone
// CR or LF or a NUL, or is not a header name, a colon and a value.
bool SplitHeaderLines(std::string_view text, std::vector<std::string>* lines);
// True when one of `lines` is a header called `name` (letter case ignored).
bool HasHeader(const std::vector<std::string>& lines, std::string_view name);
// The line as libcurl must be given it to send it as it stands: libcurl drops "Name:" with an
// empty value, and sends "Name;" as "Name:".
std::string CurlHeaderLine(const std::string& line);

// The proxies ("host:port", empty for none) that a proxy list names, its entries separated by
// spaces or semicolons: for http the first entry "http=host:port", else the first plain entry
// "host:port"; for https only the first entry "https=host:port". Entries for other schemes
// name no proxy of ours. False, with nothing set, when the list has no entry or one entry is not
// a host and a port from 1 to 65535 (after a scheme's name and "=", or alone).
bool ParseProxyList(std::string_view proxyList, std::string* httpProxy, std::string* httpsProxy);

// The address of a request: scheme, host (bracketed when it is an IPv6 address), the port unless
// it is 0, and the path with spaces, control bytes and bytes above 0x7E percent-encoded.
std::string RequestUrl(bool secure, const std::string& host, unsigned port, std::string_view path);
// `location` read against `base`, as an absolute address; empty when it is not an http or https
// address.
std::string ResolveRedirect(const std::string& base, std::string_view location);
// "scheme://host:port" of an absolute address, with the scheme's default port filled in.
std::string OriginOf(const std::string& url);
bool IsHttps(const std::string& url);

}  // namespace inet
