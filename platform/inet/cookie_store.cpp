#include "platform/inet/cookie_store.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/inet/curl_library.h"

namespace inet {
namespace {

constexpr int kCookiesPerHost = 50;
constexpr std::size_t kStoreBytes = 64u << 10;

std::mutex g_shareLocks[CURL_LOCK_DATA_LAST];

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { g_shareLocks[data].lock(); }
void UnlockShare(CURL*, curl_lock_data data, void*) { g_shareLocks[data].unlock(); }

// One cookie as libcurl lists it: a line of the Netscape cookie file, whose fields are the domain,
// whether subdomains match, the path, whether it is secure, its expiry, its name and its value.
struct Listed {
  std::string line;
  std::vector<std::string> fields;
  std::string key;   // what tells one cookie from another: domain, path and name
  std::string host;  // the domain without the marks libcurl puts before it
  std::uint64_t age = 0;
};

bool Parse(const char* text, Listed* cookie) {
  cookie->line = text;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = cookie->line.find('\t', start);
    cookie->fields.push_back(cookie->line.substr(start, tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (cookie->fields.size() != 7) return false;
  const std::vector<std::string>& f = cookie->fields;
  cookie->key = f[0] + '\t' + f[1] + '\t' + f[2] + '\t' + f[5];
  cookie->host = f[0];
  if (cookie->host.rfind("#HttpOnly_", 0) == 0) cookie->host.erase(0, 10);
  if (!cookie->host.empty() && cookie->host.front() == '.') cookie->host.erase(0, 1);
  return true;
}

bool Expired(const Listed& cookie) {
  const long long expires = std::atoll(cookie.fields[4].c_str());
  return expires != 0 && expires < std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
}

// libcurl keeps no age that it hands out, so the store's order is kept here: when each cookie
// was first seen, under the lock that also keeps two bounding passes apart.
std::mutex g_agesMutex;
std::map<std::string, std::uint64_t> g_ages;
std::uint64_t g_nextAge = 0;

}  // namespace

CURLSH* CookieStore() {
  static CURLSH* const store = [] {
    CURLSH* share = Curl().share_init();
    if (!share) return share;
    const bool ready =
        Curl().share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare) == CURLSHE_OK &&
        Curl().share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare) == CURLSHE_OK &&
        Curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK;
    // Without its locks the share would be unsafe across threads: requests then keep no cookies.
    return ready ? share : nullptr;
  }();
  return store;
}

void BoundCookieStore(CURL* easy) {
  std::lock_guard<std::mutex> lock(g_agesMutex);
  curl_slist* list = nullptr;
  if (Curl().easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return;
  std::vector<Listed> cookies;
  for (curl_slist* item = list; item; item = item->next) {
    Listed cookie;
    // An expired cookie is on its way out: libcurl drops it at its next look at the store.
    if (Parse(item->data, &cookie) && !Expired(cookie)) cookies.push_back(std::move(cookie));
  }
  Curl().slist_free_all(list);

  std::map<std::string, std::uint64_t> ages;
  for (Listed& cookie : cookies) {
    const auto known = g_ages.find(cookie.key);
    cookie.age = known != g_ages.end() ? known->second : g_nextAge++;
    ages[cookie.key] = cookie.age;
  }
  g_ages.swap(ages);  // cookies that have gone are forgotten

  std::stable_sort(cookies.begin(), cookies.end(),
                   [](const Listed& a, const Listed& b) { return a.age > b.age; });
  std::map<std::string, int> perHost;
  std::size_t bytes = 0;
  for (const Listed& cookie : cookies) {
    int& count = perHost[cookie.host];
    if (count < kCookiesPerHost && bytes + cookie.line.size() <= kStoreBytes) {
      ++count;
      bytes += cookie.line.size();
      continue;
    }
    // The same cookie again, expired and empty, takes its place; libcurl then removes it.
    const std::vector<std::string>& f = cookie.fields;
    const std::string expired =
        f[0] + '\t' + f[1] + '\t' + f[2] + '\t' + f[3] + "\t1\t" + f[5] + '\t';
    Curl().easy_setopt(easy, CURLOPT_COOKIELIST, expired.c_str());
    g_ages.erase(cookie.key);
  }
}

}  // namespace inet
