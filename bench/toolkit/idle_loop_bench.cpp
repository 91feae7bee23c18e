// The processor time that the message loop of a real window spends over 10 s with nothing to do:
// it must sleep in the window system's wait, not poll. Starts its own virtual display when none
// is set.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "bench/toolkit/scene.h"
#include "platform/runtime/window.h"
#include "platform/win/window.h"
#include "tests/support/x_session.h"

namespace {

bench_scene::Scene* g_scene = nullptr;
int g_idleMs = 10000;
double g_cpuStart = 0, g_cpuEnd = 0;

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
         usage.ru_stime.tv_usec / 1e3;
}

void Build() { bench_scene::Build(*g_scene, rt::StartupWindow()); }

void CloseLater(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  g_cpuEnd = CpuMs();
  KillTimer(hwnd, id);
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
}
void StartIdle(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  // The window has been shown and painted; from here on nothing happens until the close.
  KillTimer(hwnd, id);
  g_cpuStart = CpuMs();
  SetTimer(hwnd, 2, static_cast<UINT>(g_idleMs), CloseLater);
}

void BM_IdleMessageLoop(benchmark::State& state) {
  std::unique_ptr<xtest::XSession> x;
  if (!getenv("DISPLAY")) {
    x = std::make_unique<xtest::XSession>(1920, 1080);
    setenv("DISPLAY", x->display().c_str(), 1);
  }
  for (auto _ : state) {
    bench_scene::Scene scene;
    g_scene = &scene;
    tk::ContextMenu menu;
    tk::Initialize(menu);
    rt::WindowTemplate t;
    t.title = "toolkit idle benchmark";
    t.onCreate = Build;
    rt::CreateStartupWindow(t);
    SetTimer(rt::StartupWindow(), 1, 1000, StartIdle);
    // Settle for a second, then measure the idle stretch alone.
    rt::RunMessageLoop();
    state.counters["idle_cpu_ms"] = g_cpuEnd - g_cpuStart;
    state.counters["idle_s"] = g_idleMs / 1000.0;
  }
}
BENCHMARK(BM_IdleMessageLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
