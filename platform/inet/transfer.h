// One HTTP exchange over libcurl, redirects included, driven by the thread that reads it.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace inet {

// What a request handle knows when it is sent.
struct RequestSetup {
  std::string url;                       // the first address
  std::string verb;
  std::vector<std::string> headerLines;  // checked lines, in the caller's order
  bool hasBody = false;
  std::string body;
  std::string agent;
  std::string httpProxy;   // "host:port" for http addresses; empty: direct
  std::string httpsProxy;  // the same for https addresses
  bool noCookies = false;
  bool noRedirect = false;
  bool redirectToHttps = false;  // an http address may be redirected to https
};

// The body is handed over in the order it arrives. libcurl is driven only while the reader waits,
// and is paused while a quarter of a megabyte lies unread, so memory stays near the one copy the
// reader keeps.
class Transfer {
 public:
  explicit Transfer(RequestSetup setup);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sends the request and waits for the final response's header block. False when none came.
  bool Start();
  // Up to `size` bytes of the body; 0 at its end, after a failure, or once the thread is asked
  // to stop.
  std::size_t Read(char* buffer, std::size_t size);
  // The final response's status line and header lines; false before (or without) one.
  bool HeaderLines(std::vector<std::string>* lines) const;

 private:
  static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
  static size_t BodyCallback(char* data, size_t size, size_t count, void* self);
  size_t OnHeader(const char* data, size_t size);
  size_t OnBody(const char* data, size_t size);
  void EndOfHeaderBlock();

  bool StartHop(const std::string& url);
  void EndHop();
  void RunUntil(const std::function<bool()>& ready);
  void CollectFinishedHops();
  void Finish();

  RequestSetup setup_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  std::string url_;     // of the current hop
  std::string origin_;  // of the first address
  int redirects_ = 0;

  // The header block of the current hop.
  std::vector<std::string> block_;
  long status_ = 0;
  bool blockDone_ = false;
  std::size_t headerBytes_ = 0;
  std::string redirectTo_;  // set once the hop's response is a redirect that is followed

  std::vector<std::string> finalBlock_;
  bool haveFinal_ = false;

  std::string pending_;  // body bytes received and not yet read, from readPos_ on
  std::size_t readPos_ = 0;
  std::size_t bodyBytes_ = 0;
  bool paused_ = false;
  bool done_ = false;
  std::atomic<bool> stop_{false};
};

}  // namespace inet
