// The loopback HTTP and HTTPS server of the Internet tests (test_server.py), started for the
// life of one object. It makes its own test CA and points SSL_CERT_FILE of this process at it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace inettest {

struct LoggedRequest {
  std::string listener;            // http, https, wrongname, untrusted
  std::vector<std::string> lines;  // request line and header lines as received
  std::string body;
};

class TestServer {
 public:
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int httpPort = 0;
  int httpsPort = 0;
  int wrongNamePort = 0;
  int untrustedPort = 0;
  int tls11Port = 0;   // the https listener's certificate, TLS 1.1 and nothing newer
  int silentPort = 0;  // accepts connections and never answers

  std::string Http(const std::string& path) const;   // http://127.0.0.1:P + path
  std::string Https(const std::string& path) const;  // https://127.0.0.1:P + path
  // Every request received so far, oldest first.
  std::vector<LoggedRequest> Requests() const;

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int toServer_ = -1;
};

// The bytes of a body of n bytes from the server: byte i is i % 251.
std::string PatternBytes(std::size_t n);

}  // namespace inettest
