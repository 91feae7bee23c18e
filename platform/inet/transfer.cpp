// One HTTP exchange over libcurl's multi interface, received on a thread of its own: a read
// returns as soon as bytes arrive, and a stop request of the reading thread wakes its wait at once.
#include "platform/inet/transfer.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/inet/cookie_store.h"
#include "platform/inet/curl_library.h"
#include "platform/inet/request_text.h"
#include "platform/win/kernel_object.h"

namespace inet {
namespace {

// What a hostile server sends cannot exhaust memory: a longer body or header block fails the
// transfer, and a body announced longer is refused before any of it is read.
constexpr std::size_t kBodyCap = 16u << 20;
constexpr std::size_t kHeaderCap = 64u << 10;
constexpr std::size_t kUnreadLimit = 256u << 10;
constexpr int kMaxRedirects = 10;
// Nor can it hold a download for long: making a connection (the TLS handshake included) has 15 s,
// the whole exchange 120 s however slowly the bytes keep coming, and 30 s of silence end it.
constexpr long kConnectSeconds = 15;
constexpr auto kDeadline = std::chrono::seconds(120);
constexpr long kIdleSeconds = 30;

// True when the folder holds certificates under their subject hashes ("1a2b3c4d.0"), where one
// can be looked up by the name of its subject.
bool HoldsHashedCertificates(const char* dir) {
  DIR* folder = opendir(dir);
  if (!folder) return false;
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    const char* name = entry->d_name;
    if (std::strlen(name) >= 10 && name[8] == '.' &&
        std::isdigit(static_cast<unsigned char>(name[9])) &&
        std::all_of(name, name + 8,
                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

// The trusted certificates, set up once for the process. SSL_CERT_FILE and SSL_CERT_DIR name
// them when set; otherwise libcurl's own defaults do. The system's bundle holds the same
// certificates as its folder: where the folder has them under their hashes, only the one a
// chain needs is read from it, when it is needed, instead of parsing the whole bundle up front
// (some 150 certificates: tens of milliseconds and about 3 MB kept for the whole run).
X509_STORE* TrustedStore() {
  static X509_STORE* const store = [] {
    X509_STORE* trusted = Curl().X509_STORE_new();
    const char* file = std::getenv("SSL_CERT_FILE");
    const char* dir = std::getenv("SSL_CERT_DIR");
    char* defaultFile = nullptr;
    char* defaultDir = nullptr;
    if (!(file && *file) && !(dir && *dir)) {
      if (CURL* probe = Curl().easy_init()) {
        Curl().easy_getinfo(probe, CURLINFO_CAINFO, &defaultFile);
        Curl().easy_getinfo(probe, CURLINFO_CAPATH, &defaultDir);
        // A libcurl built with a bundle only names no folder; OpenSSL's own folder is then the
        // system's.
        dir = defaultDir ? defaultDir : Curl().X509_get_default_cert_dir();
        file = dir && HoldsHashedCertificates(dir) ? nullptr : defaultFile;
        // The two texts are libcurl's built-in constants and outlive the handle.
        Curl().easy_cleanup(probe);
      }
    }
    if (trusted && file && *file) Curl().X509_STORE_load_file(trusted, file);
    if (trusted && dir && *dir) Curl().X509_STORE_load_path(trusted, dir);
    Curl().ERR_clear_error();  // a missing file or folder only leaves fewer certificates trusted
    return trusted;
  }();
  return store;
}

CURLcode UseTrustedStore(CURL*, void* sslContext, void*) {
  X509_STORE* trusted = TrustedStore();
  if (!trusted) return CURLE_SSL_CACERT_BADFILE;
  Curl().SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), trusted);
  return CURLE_OK;
}

bool StartsWithIgnoreCase(const std::string& text, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// The Content-Length of a header block; -1 when it announces none.
long long AnnouncedLength(const std::vector<std::string>& block) {
  for (const std::string& line : block) {
    if (!StartsWithIgnoreCase(line, "Content-Length:")) continue;
    // A length too large to read comes back as the largest there is: too large to take.
    const long long length = std::strtoll(line.c_str() + 15, nullptr, 10);
    return length < 0 ? -1 : length;
  }
  return -1;
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Lines that speak for the caller to the first host only, should a redirect lead elsewhere.
bool IsOriginBound(const std::string& line) {
  return StartsWithIgnoreCase(line, "Cookie:") || StartsWithIgnoreCase(line, "Authorization:") ||
         StartsWithIgnoreCase(line, "Host:");
}

}  // namespace

Transfer::Transfer(RequestSetup setup) : setup_(std::move(setup)) {}

Transfer::~Transfer() {
  stop_ = true;
  if (thread_.joinable()) {
    Curl().multi_wakeup(multi_);
    thread_.join();
  }
  EndHop();
  if (multi_) Curl().multi_cleanup(multi_);
}

bool Transfer::Start() {
  deadline_ = std::chrono::steady_clock::now() + kDeadline;
  multi_ = Curl().multi_init();
  origin_ = OriginOf(setup_.url);
  if (!multi_ || !StartHop(setup_.url)) {
    ended_ = true;
    return false;
  }
  try {
    thread_ = std::thread(&Transfer::Run, this);
  } catch (const std::system_error&) {
    ended_ = true;  // no thread to be had: the request fails like one that cannot be sent
    return false;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  Wait(lock, [this] { return haveFinal_; });
  return haveFinal_ && !stop_;
}

bool Transfer::StartHop(const std::string& url) {
  url_ = url;
  receiving_ = false;  // the new connection's making is not silence
  block_.clear();
  status_ = 0;
  blockDone_ = false;
  headerBytes_ = 0;
  setCookies_ = false;
  redirectTo_.clear();

  easy_ = Curl().easy_init();
  if (!easy_) return false;
  CURL* e = easy_;
  // A hop whose every option did not take is not made: it would not be the request asked for.
  bool taken = true;
  auto set = [&](CURLoption option, auto value) {
    taken = Curl().easy_setopt(e, option, value) == CURLE_OK && taken;
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_PATH_AS_IS, 1L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  // Nothing received for 30 s ends the transfer: libcurl's check covers the wait for the first
  // byte of the response, IdleTooLong the silences after it (libcurl averages the speed over some
  // seconds, so it would notice those late).
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, kIdleSeconds);
  set(CURLOPT_BUFFERSIZE, 128L * 1024);
  set(CURLOPT_HEADERFUNCTION, &Transfer::HeaderCallback);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, &Transfer::BodyCallback);
  set(CURLOPT_WRITEDATA, this);

  // Only the proxy of the request's own list; no setting of the environment takes part.
  const std::string& proxy = IsHttps(url) ? setup_.httpsProxy : setup_.httpProxy;
  set(CURLOPT_PROXY, proxy.empty() ? "" : ("http://" + proxy).c_str());
  set(CURLOPT_NOPROXY, "");
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // The peer is verified against the process's trusted store, which libcurl is not to load anew.
  set(CURLOPT_CAINFO, nullptr);
  set(CURLOPT_CAPATH, nullptr);
  set(CURLOPT_SSL_CTX_FUNCTION, &UseTrustedStore);

  if (!setup_.noCookies && CookieStore()) {
    set(CURLOPT_SHARE, CookieStore());
    set(CURLOPT_COOKIEFILE, "");  // the engine on, reading no file
  }

  // The caller's lines as they stand; libcurl's own Accept, Expect and Content-Type are
  // suppressed unless the caller gave them.
  const bool sameOrigin = OriginOf(url) == origin_;
  Curl().slist_free_all(headerList_);
  headerList_ = nullptr;
  for (const std::string& line : setup_.headerLines) {
    if (!sameOrigin && IsOriginBound(line)) continue;
    headerList_ = Curl().slist_append(headerList_, CurlHeaderLine(line).c_str());
  }
  for (const char* name : {"Accept", "Expect", "Content-Type"}) {
    if (!HasHeader(setup_.headerLines, name)) {
      headerList_ = Curl().slist_append(headerList_, (std::string(name) + ":").c_str());
    }
  }
  set(CURLOPT_HTTPHEADER, headerList_);
  if (!setup_.agent.empty() && !HasHeader(setup_.headerLines, "User-Agent")) {
    set(CURLOPT_USERAGENT, setup_.agent.c_str());
  }

  const std::string& verb = setup_.verb;
  if (verb == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (setup_.hasBody || verb == "POST") {
    set(CURLOPT_POSTFIELDS, setup_.body.data());
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(setup_.body.size()));
    if (verb != "POST") set(CURLOPT_CUSTOMREQUEST, verb.c_str());
  } else if (verb != "GET") {
    set(CURLOPT_CUSTOMREQUEST, verb.c_str());
  }

  return taken && Curl().multi_add_handle(multi_, e) == CURLM_OK;
}

void Transfer::EndHop() {
  if (easy_) {
    Curl().multi_remove_handle(multi_, easy_);
    if (setCookies_) BoundCookieStore(easy_);
    Curl().easy_cleanup(easy_);
    easy_ = nullptr;
  }
  Curl().slist_free_all(headerList_);
  headerList_ = nullptr;
}

void Transfer::Run() {
  for (;;) {
    bool resume = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::swap(resume, resume_);
    }
    // Outside the lock: going on delivers the held-back bytes through OnBody at once.
    if (resume) {
      holding_ = false;
      lastReceive_ = std::chrono::steady_clock::now();  // time held back is not silence
      Curl().easy_pause(easy_, CURLPAUSE_CONT);
    }
    int running = 0;
    if (stop_ || Curl().multi_perform(multi_, &running) != CURLM_OK || !CollectFinishedHops() ||
        IdleTooLong() || std::chrono::steady_clock::now() >= deadline_ || stop_ ||
        Curl().multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      break;
    }
  }
  EndHop();
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  whole_ = complete_;
  changed_.notify_all();
}

bool Transfer::IdleTooLong() const {
  return receiving_ && !holding_ &&
         std::chrono::steady_clock::now() - lastReceive_ >= std::chrono::seconds(kIdleSeconds);
}

bool Transfer::CollectFinishedHops() {
  int queued = 0;
  while (CURLMsg* message = Curl().multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE || message->easy_handle != easy_) continue;
    // A redirect that is followed ends its hop early (its body is not wanted); every other end
    // of a hop ends the transfer, leaving what was received readable.
    const std::string next = redirectTo_;
    const bool ok = message->data.result == CURLE_OK;  // the message goes with its handle
    EndHop();
    if (next.empty()) {
      complete_ = ok;
      return false;
    }
    ++redirects_;
    if (status_ == 303 || ((status_ == 301 || status_ == 302) && setup_.verb == "POST")) {
      // As browsers do: the request that follows these is a GET without a body.
      setup_.verb = setup_.verb == "HEAD" ? "HEAD" : "GET";
      setup_.hasBody = false;
      setup_.body.clear();
    }
    if (!StartHop(next)) return false;
  }
  return true;
}

size_t Transfer::HeaderCallback(char* data, size_t size, size_t count, void* self) {
  return static_cast<Transfer*>(self)->OnHeader(data, size * count);
}

size_t Transfer::BodyCallback(char* data, size_t size, size_t count, void* self) {
  return static_cast<Transfer*>(self)->OnBody(data, size * count);
}

size_t Transfer::OnHeader(const char* data, size_t size) {
  receiving_ = true;
  lastReceive_ = std::chrono::steady_clock::now();
  headerBytes_ += size;
  if (headerBytes_ > kHeaderCap) return 0;  // ends the transfer
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.compare(0, 5, "HTTP/") == 0) {
    // A status line starts a new block: an interim (1xx) response's block is dropped.
    block_.assign(1, line);
    status_ = std::strtol(line.c_str() + line.find(' ') + 1, nullptr, 10);
    blockDone_ = false;
  } else if (blockDone_ || block_.empty()) {
    // Trailers after a chunked body are not part of the header block.
  } else if (line.empty()) {
    if (status_ >= 200) {
      blockDone_ = true;
      EndOfHeaderBlock();
    }
  } else {
    if (!setup_.noCookies && StartsWithIgnoreCase(line, "Set-Cookie:")) setCookies_ = true;
    block_.push_back(line);
  }
  return refused_ ? 0 : size;  // a refused answer ends the transfer before its body
}

void Transfer::EndOfHeaderBlock() {
  std::string location;
  for (const std::string& line : block_) {
    if (StartsWithIgnoreCase(line, "Location:")) location = line.substr(9);
  }
  location.erase(0, location.find_first_not_of(" \t"));
  location.erase(location.find_last_not_of(" \t") + 1);
  if (IsRedirect(status_) && !location.empty() && !setup_.noRedirect &&
      redirects_ < kMaxRedirects) {
    const std::string target = ResolveRedirect(url_, location);
    // Never from https down to http; from http up to https only when the request allows it.
    const bool allowed =
        !target.empty() &&
        (IsHttps(target) ? (IsHttps(url_) || setup_.redirectToHttps) : !IsHttps(url_));
    if (allowed) {
      redirectTo_ = target;
      return;
    }
  }
  if (setup_.verb != "HEAD" && AnnouncedLength(block_) > static_cast<long long>(kBodyCap)) {
    refused_ = true;  // the request fails as if no answer had come
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  finalBlock_ = block_;
  haveFinal_ = true;
  changed_.notify_all();
}

size_t Transfer::OnBody(const char* data, size_t size) {
  if (!redirectTo_.empty()) return 0;  // a followed redirect's body: not wanted
  std::lock_guard<std::mutex> lock(mutex_);
  if (!haveFinal_) return 0;
  if (incoming_.size() >= kUnreadLimit) {
    paused_ = true;
    holding_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  lastReceive_ = std::chrono::steady_clock::now();
  if (size > kBodyCap - bodyBytes_) return 0;  // past the cap: the transfer fails
  if (incoming_.empty()) changed_.notify_all();
  incoming_.append(data, size);
  bodyBytes_ += size;
  return size;
}

void Transfer::Stop() {
  stop_ = true;
  if (multi_) Curl().multi_wakeup(multi_);
  std::lock_guard<std::mutex> lock(mutex_);
  changed_.notify_all();
}

void Transfer::Wait(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready) {
  if (ready() || ended_ || stop_) return;
  // KillThread on this thread ends the wait; the transfer then ends where it stands.
  lock.unlock();
  {
    win::StopCallback onStop([this] { Stop(); });
    lock.lock();
    changed_.wait(lock, [&] { return ready() || ended_ || stop_; });
    lock.unlock();
  }
  lock.lock();
}

std::size_t Transfer::Read(char* buffer, std::size_t size) {
  if (stop_ || win::StopRequested()) {
    Stop();
    return 0;
  }
  if (readPos_ == outgoing_.size()) {
    outgoing_.clear();
    readPos_ = 0;
    bool resume = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      Wait(lock, [this] { return !incoming_.empty(); });
      if (stop_) return 0;
      outgoing_.swap(incoming_);
      resume = paused_;
      if (paused_) {
        paused_ = false;
        resume_ = true;
      }
    }
    if (resume) Curl().multi_wakeup(multi_);
  }
  const std::size_t n = std::min(size, outgoing_.size() - readPos_);
  if (n > 0) std::memcpy(buffer, outgoing_.data() + readPos_, n);
  readPos_ += n;
  return n;
}

bool Transfer::EndedShort() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stop_ || (ended_ && !whole_);
}

bool Transfer::HeaderLines(std::vector<std::string>* lines) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!haveFinal_) return false;
  *lines = finalBlock_;
  return true;
}

}  // namespace inet
