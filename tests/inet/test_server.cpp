/*
 * Starts a Python server as a child process and ties its life to one object. Two pipes join them:
 * the child's output carries one ready line, from which the constructor takes the ports, and the
 * child's input stays open until the destructor closes it to end the server. Both sides share a
 * temporary directory, where the request log is read afresh at each Requests call and which the
 * destructor removes last.
 */
#include "tests/inet/test_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace inettest {
namespace {

// The leading space and the "=" keep "http" from matching in "https=". In "READY http=8080" the
// match is at 5, and 5 + 4 + 2 gives 11, the first digit.
int PortOf(const std::string& ready, const std::string& name) {
  const std::size_t p = ready.find(" " + name + "=");
  if (p == std::string::npos) throw std::runtime_error("server did not report " + name);
  return std::atoi(ready.c_str() + p + name.size() + 2);
}

// Two digits make one byte, so "4142" gives "AB"; an odd last digit is ignored.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

}  // namespace

TestServer::TestServer() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qat-inet-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
  dir_ = pattern;

  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // Without this the child would hold the write end of its own input and never see it close.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string script = QAT_INET_TEST_SERVER;
  std::string dir = dir_.string();
  char python[] = "python3";
  char* argv[] = {python, script.data(), dir.data(), nullptr};
  const int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // With the parent's copy closed, a child that dies early ends the read loop below instead of
  // blocking it.
  close(out[1]);
  toServer_ = in[1];
  if (rc != 0) throw std::runtime_error("python3 could not be started");

  std::string ready;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') ready += c;
  close(out[0]);
  if (ready.rfind("READY", 0) != 0) throw std::runtime_error("server did not start: " + ready);
  ready += ' ';
  httpPort = PortOf(ready, "http");
  httpsPort = PortOf(ready, "https");
  wrongNamePort = PortOf(ready, "wrongname");
  untrustedPort = PortOf(ready, "untrusted");
  tls11Port = PortOf(ready, "tls11");
  silentPort = PortOf(ready, "silent");
  setenv("SSL_CERT_FILE", (dir_ / "ca.pem").c_str(), 1);
}

TestServer::~TestServer() {
  if (toServer_ != -1) close(toServer_);  // the server ends when its input closes
  if (pid_ > 0) {
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
    // Once the loop has reaped the child this call returns -1, so the kill is kept for one still
    // running after about two seconds.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TestServer::Http(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(httpPort) + path;
}

std::string TestServer::Https(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(httpsPort) + path;
}

std::vector<LoggedRequest> TestServer::Requests() const {
  std::vector<LoggedRequest> requests;
  std::ifstream log(dir_ / "requests.log", std::ios::binary);
  std::string line;
  while (std::getline(log, line)) {
    if (line.rfind("@@ ", 0) == 0) {
      requests.emplace_back();
      std::istringstream fields(line.substr(3));
      fields >> requests.back().listener;
    } else if (line.rfind("body ", 0) == 0 && !requests.empty()) {
      requests.back().body = FromHex(line.substr(5));
    } else if (!requests.empty()) {
      requests.back().lines.push_back(line);
    }
  }
  return requests;
}

std::string PatternBytes(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

}  // namespace inettest
