// The time read through a fresh script control per call, and the processor time that one-second
// waits cost: they sleep, so it should stay near nothing.
//   bench_time_wait                     all of it (about 8 s)
// Targets: CurrentTimeMillis under 1 ms; cpu_ms of each 1000 ms wait under 5 ms.
#include <benchmark/benchmark.h>
#include <time.h>

#include "platform/runtime/runtime.h"
#include "util/util.h"

namespace {

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void BM_CurrentTimeMillis(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(util::CurrentTimeMillis());
}
BENCHMARK(BM_CurrentTimeMillis)->Unit(benchmark::kMicrosecond);

// Reports the waiting thread's processor time per wait as cpu_ms.
template <class Wait>
void MeasureWait(benchmark::State& state, Wait wait) {
  double cpu = 0;
  for (auto _ : state) {
    const double before = ThreadCpuMs();
    wait();
    cpu += ThreadCpuMs() - before;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_WaitPumping1000ms(benchmark::State& state) {
  MeasureWait(state, [] { util::WaitPumping(1000, 0); });
}
BENCHMARK(BM_WaitPumping1000ms)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Delay1000ms(benchmark::State& state) {
  MeasureWait(state, [] { rt::Delay(1000); });
}
BENCHMARK(BM_Delay1000ms)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
