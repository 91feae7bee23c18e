// libcurl and the OpenSSL functions the transfers use, loaded the first time a request is opened
// rather than with the program: libcurl brings some thirty libraries, which would otherwise add
// more than a tenth to the program's start and several megabytes to its memory.
#pragma once

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace inet {

struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_pause) easy_pause;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_free) free;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_wakeup) multi_wakeup;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_share_init) share_init;
  decltype(&::curl_share_setopt) share_setopt;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_cleanup) url_cleanup;
  // From the OpenSSL that libcurl itself uses.
  decltype(&::X509_STORE_new) X509_STORE_new;
  decltype(&::X509_STORE_load_file) X509_STORE_load_file;
  decltype(&::X509_STORE_load_path) X509_STORE_load_path;
  decltype(&::X509_get_default_cert_dir) X509_get_default_cert_dir;
  decltype(&::ERR_clear_error) ERR_clear_error;
  decltype(&::SSL_CTX_set1_cert_store) SSL_CTX_set1_cert_store;
};

// Loads the libraries once, and initialises libcurl; false when they cannot be had, and then no
// request can be made.
bool LoadCurl();
// The loaded functions: only after LoadCurl has answered true.
const CurlLibrary& Curl();

}  // namespace inet
