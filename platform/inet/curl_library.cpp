/*
 * Binds libcurl and OpenSSL functions at run time into one table of function pointers, which
 * callers reach through Curl(). LoadCurl performs the loading once per process and keeps the
 * outcome, so a failure is final. The table has no lock of its own: it is written during that one
 * load and only read afterwards, so a thread must have seen LoadCurl answer true before it calls
 * through it.
 */
#include "platform/inet/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace inet {
namespace {

CurlLibrary g_curl{};
bool g_loaded = false;

template <class F>
bool Resolve(void* library, const char* name, F& function) {
  // F is deduced from the table's field, so the pointer takes the type declared there; nothing
  // checks that the name belongs to that field.
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

bool LoadAll() {
  // Never closed: the functions serve the whole run.
  void* curl = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  void* ssl = dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL);
  void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!curl || !ssl || !crypto) return false;
  CurlLibrary& c = g_curl;
  // The chain stops at the first missing name and leaves the later fields null, so a partly filled
  // table must never be used.
  bool ok = Resolve(curl, "curl_global_init", c.global_init) &&
            Resolve(curl, "curl_easy_init", c.easy_init) &&
            Resolve(curl, "curl_easy_setopt", c.easy_setopt) &&
            Resolve(curl, "curl_easy_getinfo", c.easy_getinfo) &&
            Resolve(curl, "curl_easy_pause", c.easy_pause) &&
            Resolve(curl, "curl_easy_cleanup", c.easy_cleanup) &&
            Resolve(curl, "curl_free", c.free) && Resolve(curl, "curl_multi_init", c.multi_init) &&
            Resolve(curl, "curl_multi_add_handle", c.multi_add_handle) &&
            Resolve(curl, "curl_multi_remove_handle", c.multi_remove_handle) &&
            Resolve(curl, "curl_multi_perform", c.multi_perform) &&
            Resolve(curl, "curl_multi_poll", c.multi_poll) &&
            Resolve(curl, "curl_multi_wakeup", c.multi_wakeup) &&
            Resolve(curl, "curl_multi_info_read", c.multi_info_read) &&
            Resolve(curl, "curl_multi_cleanup", c.multi_cleanup) &&
            Resolve(curl, "curl_share_init", c.share_init) &&
            Resolve(curl, "curl_share_setopt", c.share_setopt) &&
            Resolve(curl, "curl_slist_append", c.slist_append) &&
            Resolve(curl, "curl_slist_free_all", c.slist_free_all) &&
            Resolve(curl, "curl_url", c.url) && Resolve(curl, "curl_url_set", c.url_set) &&
            Resolve(curl, "curl_url_get", c.url_get) &&
            Resolve(curl, "curl_url_cleanup", c.url_cleanup) &&
            Resolve(crypto, "X509_STORE_new", c.X509_STORE_new) &&
            Resolve(crypto, "X509_STORE_load_file", c.X509_STORE_load_file) &&
            Resolve(crypto, "X509_STORE_load_path", c.X509_STORE_load_path) &&
            Resolve(crypto, "X509_get_default_cert_dir", c.X509_get_default_cert_dir) &&
            Resolve(crypto, "ERR_clear_error", c.ERR_clear_error) &&
            Resolve(ssl, "SSL_CTX_set1_cert_store", c.SSL_CTX_set1_cert_store);
  // Runs last, through a pointer resolved just above, and only when the table is complete.
  return ok && c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

}  // namespace

bool LoadCurl() {
  static std::once_flag once;
  // Threads that arrive during the first load wait here until it has finished, then read the same
  // result.
  std::call_once(once, [] { g_loaded = LoadAll(); });
  return g_loaded;
}

const CurlLibrary& Curl() { return g_curl; }

}  // namespace inet
