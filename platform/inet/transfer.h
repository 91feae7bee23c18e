// One HTTP exchange over libcurl, redirects included, received on a thread of its own.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace inet {

// What a request handle knows when it is sent.
struct RequestSetup {
  std::string url;  // the first address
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

// libcurl runs on a thread of the transfer's own, so that receiving goes on while the reader
// stores what it was given; the reader takes the received bytes a block at a time. Receiving is
// paused while a quarter of a megabyte lies unread, so memory stays near the one copy the reader
// keeps. A stop request of the reading thread wakes its wait at once.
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
  // True once the body has ended short of the whole response: the transfer failed (cut off,
  // over a limit, past its deadline) or was stopped. What came before still reads.
  bool EndedShort() const;
  // The final response's status line and header lines; false before (or without) one.
  bool HeaderLines(std::vector<std::string>* lines) const;

 private:
  // On the transfer's own thread.
  void Run();
  static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
  static size_t BodyCallback(char* data, size_t size, size_t count, void* self);
  size_t OnHeader(const char* data, size_t size);
  size_t OnBody(const char* data, size_t size);
  void EndOfHeaderBlock();
  bool StartHop(const std::string& url);
  void EndHop();
  bool CollectFinishedHops();  // false once the transfer has ended
  bool IdleTooLong() const;

  // On the reading thread.
  void Stop();
  // Waits until `ready` holds (under the lock), the transfer has ended or a stop was asked.
  void Wait(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready);

  // Used by the transfer's thread alone once it runs.
  RequestSetup setup_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  std::string url_;     // of the current hop
  std::string origin_;  // of the first address
  int redirects_ = 0;
  std::vector<std::string> block_;  // the header block of the current hop
  long status_ = 0;
  bool blockDone_ = false;
  std::size_t headerBytes_ = 0;
  bool setCookies_ = false;  // the hop's response set cookies in the store
  std::string redirectTo_;   // set once the hop's response is a redirect that is followed
  std::size_t bodyBytes_ = 0;
  bool refused_ = false;   // the final response announced a body over the cap
  bool complete_ = false;  // the last hop ended without an error
  std::chrono::steady_clock::time_point deadline_;
  bool receiving_ = false;  // the response has begun to arrive
  bool holding_ = false;    // receiving is paused for the reader
  std::chrono::steady_clock::time_point lastReceive_;
  std::thread thread_;

  // Shared, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> finalBlock_;
  bool haveFinal_ = false;
  std::string incoming_;  // received, not yet taken by the reader
  bool paused_ = false;   // receiving waits for the reader to take incoming_
  bool resume_ = false;   // the reader took it: receiving may go on
  bool ended_ = false;
  bool whole_ = false;  // once ended: the response came whole
  std::atomic<bool> stop_{false};

  // The reader's own.
  std::string outgoing_;
  std::size_t readPos_ = 0;
};

}  // namespace inet
