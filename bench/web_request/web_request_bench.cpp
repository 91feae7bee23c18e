// WebRequest fetching from the loopback test server (started by run.sh, which passes its ports
// and test CA in the environment), against the curl tool on the same addresses.
//
// Figures: bytes per second of a 16 MiB body (the largest taken) over HTTP and HTTPS for both,
// the peak resident memory of this process against the body size, the median time of one small
// HTTPS request with new handles each time, and how long a stalled download takes to end after
// KillThread.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.h"
#include "util/web_request.h"

extern char** environ;

namespace {

constexpr std::size_t kBigBody = 16u << 20;
constexpr std::size_t kSmallBody = 20000;

std::string Base(bool https) {
  const char* port = std::getenv(https ? "QAT_BENCH_HTTPS_PORT" : "QAT_BENCH_HTTP_PORT");
  if (!port) return {};
  return std::string(https ? "https" : "http") + "://127.0.0.1:" + port;
}

double PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void WebRequestBigBody(benchmark::State& state) {
  const std::string base = Base(state.range(0) != 0);
  if (base.empty()) return state.SkipWithError("start it through run.sh");
  const std::string url = base + "/bytes?n=" + std::to_string(kBigBody);
  for (auto _ : state) {
    const rt::Bytes body = util::WebRequest(url);
    if (body.size() != kBigBody) return state.SkipWithError("short body");
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigBody));
  state.counters["peak_rss_per_body"] = PeakResidentBytes() / kBigBody;
}

// The curl tool on the same address, writing the body nowhere.
void CurlToolBigBody(benchmark::State& state) {
  const std::string base = Base(state.range(0) != 0);
  if (base.empty()) return state.SkipWithError("start it through run.sh");
  std::string url = base + "/bytes?n=" + std::to_string(kBigBody);
  // The curl tool reads no SSL_CERT_FILE: it is given the test CA itself.
  const char* ca = std::getenv("SSL_CERT_FILE");
  std::string caFile = ca ? ca : "";
  char curl[] = "curl", silent[] = "-sS", output[] = "-o", sink[] = "/dev/null";
  char cacert[] = "--cacert";
  char* argv[] = {curl, silent, output, sink, cacert, caFile.data(), url.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) {
      return state.SkipWithError("no curl");
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigBody));
}

void WebRequestSmallHttps(benchmark::State& state) {
  const std::string base = Base(true);
  if (base.empty()) return state.SkipWithError("start it through run.sh");
  const std::string url = base + "/bytes?n=" + std::to_string(kSmallBody);
  std::vector<double> times;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    const rt::Bytes body = util::WebRequest(url);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    if (body.size() != kSmallBody) return state.SkipWithError("short body");
    state.SetIterationTime(took.count());
    times.push_back(took.count());
  }
  state.counters["median_ms"] = Median(times) * 1e3;
}

struct Stalled {
  std::string url;
  std::atomic<bool> done{false};
};

void Download(void* param) {
  auto* s = static_cast<Stalled*>(param);
  util::WebRequest(s->url);
  s->done = true;
}

// The viewer's close button: how long a download stalled mid-body takes to end once its worker
// is asked to stop.
void KillStalledDownload(benchmark::State& state) {
  const std::string base = Base(false);
  if (base.empty()) return state.SkipWithError("start it through run.sh");
  std::vector<double> times;
  for (auto _ : state) {
    Stalled s;
    s.url = base + "/stall?n=3000";
    HANDLE worker = nullptr;
    rt::StartThread(Download, &s, &worker);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto begin = std::chrono::steady_clock::now();
    rt::KillThread(worker);
    while (!s.done) std::this_thread::yield();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    state.SetIterationTime(took.count());
    times.push_back(took.count());
    CloseHandle(worker);
  }
  state.counters["median_ms"] = Median(times) * 1e3;
  state.counters["max_ms"] = *std::max_element(times.begin(), times.end()) * 1e3;
}

// The program and the curl tool fetch the same big body, over http (0) and https (1).
void BigBodyRuns(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->ArgName("https")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

BENCHMARK(WebRequestBigBody)->Apply(BigBodyRuns);
BENCHMARK(CurlToolBigBody)->Apply(BigBodyRuns);
BENCHMARK(WebRequestSmallHttps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(KillStalledDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
