#include "tests/inet/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace inettest {

std::string RunInChild(const std::function<std::string()>& work) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    close(pipeEnds[0]);
    // The peak a fork inherits is the parent's: it is reset to what the child holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::string result = work();
    const bool written =
        write(pipeEnds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    // No destructors of the parent's objects run here: they belong to the parent.
    _exit(written ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : std::string();
}

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return -1;
}

bool MemoryFiguresMeanNothing() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#else
  return false;
#endif
}

}  // namespace inettest
