// The local image host that the end-to-end tests put in place of img.tamsel.test: it must serve
// the list's addresses over verified HTTPS, log requests as received, and fail on demand.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.h"

namespace {

namespace fs = std::filesystem;

struct Reply {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string location;
};

std::size_t Collect(char* data, std::size_t size, std::size_t n, void* out) {
  // libcurl may deliver a body in several pieces, so each is appended. Returning a count other
  // than size * n would make it abort the transfer.
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

class ImageHost : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "qat_image_host_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::path host = fs::path(QAT_SOURCE_DIR) / "image_host";
    std::string ca = "sh '" + (host / "make_ca.sh").string() + "' '" + dir_.string() + "'";
    ASSERT_EQ(std::system(ca.c_str()), 0) << "make_ca.sh failed";
    std::string script = (host / "image_host.py").string();
    std::vector<std::string> args = {script,
                                     "--port",
                                     "0",
                                     "--http-port",
                                     "0",
                                     "--tls-cert",
                                     (dir_ / "server.pem").string(),
                                     "--tls-key",
                                     (dir_ / "server.key").string(),
                                     "--log",
                                     (dir_ / "requests.log").string(),
                                     "--ready-file",
                                     (dir_ / "ready").string()};
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // no host outlives a test program that was killed
      std::vector<char*> argv;
      argv.reserve(args.size() + 1);
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    for (int i = 0; i < 300 && !fs::exists(dir_ / "ready"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream ready(dir_ / "ready");
    std::string word;
    ready >> word >> port_ >> httpPort_;
    ASSERT_EQ(word, "READY") << "the image host did not start";
  }

  static void TearDownTestSuite() {
    // pid_ is -1 until a fork succeeds, and kill with -1 would signal every process this one may
    // signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waits for the host to end, so that it no longer writes into the directory while that is
      // removed.
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // GET of an address of the image host, its name resolved to loopback and its certificate
  // checked against the test CA; redirects are not followed.
  static Reply Get(const std::string& path, const std::vector<std::string>& headers = {},
                   long timeoutMs = 10000) {
    Reply r;
    CURL* curl = curl_easy_init();
    std::string url = "https://img.tamsel.test:" + std::to_string(port_) + path;
    std::string resolve = "img.tamsel.test:" + std::to_string(port_) + ":127.0.0.1";
    curl_slist* resolves = curl_slist_append(nullptr, resolve.c_str());
    curl_slist* lines = nullptr;
    for (const std::string& h : headers) lines = curl_slist_append(lines, h.c_str());
    std::string ca = (dir_ / "ca.pem").string();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolves);
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    r.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (location) r.location = location;
    curl_slist_free_all(lines);
    curl_slist_free_all(resolves);
    curl_easy_cleanup(curl);
    return r;
  }

  static std::string PathOfLine(int n) {
    std::istringstream list(std::string(reinterpret_cast<const char*>(assets::image_list.data),
                                        assets::image_list.size));
    std::string line;
    // n counts from 1: after n reads, the nth entry is in line.
    for (int i = 0; i < n; ++i) std::getline(list, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The scheme and host are cut off by their length, without being compared.
    return line.substr(std::string("https://img.tamsel.test").size());
  }

  static fs::path dir_;
  static pid_t pid_;
  static int port_;
  static int httpPort_;
};

fs::path ImageHost::dir_;
pid_t ImageHost::pid_ = -1;
int ImageHost::port_ = 0;
int ImageHost::httpPort_ = 0;

// With position 0, rfind can match only at the start, so this tests the prefix without searching
// the body.
bool IsPng(const std::string& body) { return body.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

TEST_F(ImageHost, ServesEveryListAddressAPictureChosenByItsNumber) {
  Reply first = Get(PathOfLine(1));
  ASSERT_EQ(first.code, CURLE_OK) << curl_easy_strerror(first.code);
  EXPECT_EQ(first.status, 200);
  EXPECT_TRUE(IsPng(first.body));
  EXPECT_EQ(Get(PathOfLine(1)).body, first.body) << "the same number gives the same picture";
  bool another = false;
  for (int line = 2; line <= 40 && !another; ++line)
    another = Get(PathOfLine(line)).body != first.body;
  EXPECT_TRUE(another) << "every address got the same picture";
}

TEST_F(ImageHost, LogsTheRequestLineAndHeaderLinesAsReceived) {
  std::string path = PathOfLine(873);
  std::vector<std::string> headers = {"Referer: https://img.tamsel.test" + path, "Accept: */*",
                                      "Accept-Language: zh-cn",
                                      "Content-Type: application/x-www-form-urlencoded"};
  ASSERT_EQ(Get(path, headers).status, 200);
  std::ifstream log(dir_ / "requests.log");
  std::string line, last;
  while (std::getline(log, line)) last = line;
  // The last line of the log is taken for the request just made: the log is shared by the suite,
  // and its tests run one after another.
  EXPECT_NE(last.find("\"request_line\": \"GET " + path + " HTTP/1.1\""), std::string::npos)
      << last;
  std::size_t at = last.find("\"headers\": [");
  ASSERT_NE(at, std::string::npos);
  for (const std::string& h : headers) {
    // Each search starts at the header found before, so the lines must come in the order they were
    // sent; others may stand between them.
    std::size_t next = last.find("\"" + h + "\"", at);
    ASSERT_NE(next, std::string::npos) << h << " missing or out of order in " << last;
    at = next;
  }
}

TEST_F(ImageHost, FailsOnDemandPerPath) {
  Reply missing = Get("/fault/not-found/x_1_s.jpg");
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.body.find("<html"), std::string::npos);

  Reply empty = Get("/fault/empty/x_1_s.jpg");
  EXPECT_EQ(empty.status, 200);
  EXPECT_TRUE(empty.body.empty());

  Reply whole = Get("/x_1_s.jpg");
  Reply truncated = Get("/fault/truncated/x_1_s.jpg");
  EXPECT_EQ(truncated.status, 200);
  EXPECT_EQ(truncated.body, whole.body.substr(0, whole.body.size() / 2));

  Reply huge = Get("/fault/huge-png/x_1_s.jpg");
  ASSERT_TRUE(IsPng(huge.body));
  EXPECT_EQ(huge.body.substr(16, 8), std::string("\0\0\xEA\x60\0\0\xEA\x60", 8));  // 60000

  EXPECT_EQ(Get("/fault/html/x_1_s.jpg").body.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(Get("/fault/big-jpeg/x_1_s.jpg").body.rfind("\xFF\xD8\xFF", 0), 0u);
  EXPECT_EQ(Get("/fault/reset/x_1_s.jpg").code, CURLE_RECV_ERROR);
  EXPECT_EQ(Get("/fault/stall/x_1_s.jpg", {}, 1000).code, CURLE_OPERATION_TIMEDOUT);

  Reply loop = Get("/fault/redirect-loop/x_1_s.jpg");
  EXPECT_EQ(loop.status, 302);
  EXPECT_EQ(loop.location,
            "https://img.tamsel.test:" + std::to_string(port_) + "/fault/redirect-loop/x_1_s.jpg");
  Reply down = Get("/fault/to-http/x_1_s.jpg");
  EXPECT_EQ(down.status, 302);
  EXPECT_EQ(down.location,
            "http://img.tamsel.test:" + std::to_string(httpPort_) + "/fault/to-http/x_1_s.jpg");
}

}  // namespace
