// The main thread's costs in the toolkit: one whole composite of the program's window, one tick
// of the photo box's slide, and how long a worker's SetImage of a 350 by 350 PNG holds the main
// thread (decoding stays on the worker).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "bench/toolkit/scene.h"
#include "platform/runtime/runtime.h"
#include "platform/toolkit/render/renderer.h"
#include "platform/toolkit/tree/registry.h"
#include "tests/support/offscreen_host.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Fixture {
  HWND window = offscreen::CreateOffscreenWindow(450, 450);
  bench_scene::Scene scene;
  std::shared_ptr<tk::tree::HostNode> host;
  tk::render::Renderer* renderer = nullptr;
  Fixture() {
    tk::ContextMenu menu;
    tk::Initialize(menu);
    bench_scene::Build(scene, window);
    host = tk::tree::FindHost(window);
    renderer = tk::render::RendererOf(window);
    offscreen::Render(window);  // the first frame loads the fonts
  }
  ~Fixture() { DestroyWindow(window); }
  tk::tree::ImageBoxNode& Photo() {
    return static_cast<tk::tree::ImageBoxNode&>(*tk::tree::FindNode(scene.photo.ControlIdentity()));
  }  // its timers would otherwise outlive the benchmark
  void Composite() {
    std::vector<tk::tree::ImageBoxNode*> started;
    host->dirty = true;
    renderer->Composite(started);
  }
};

void BM_FullComposite(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.Composite();
    benchmark::DoNotOptimize(f.renderer->canvas());
  }
}
BENCHMARK(BM_FullComposite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_SlideTick(benchmark::State& state) {
  Fixture f;
  auto& photo = f.Photo();
  auto& art = f.renderer->Box(photo.id);
  f.scene.photo.SetImage(f.scene.photoPicture, 1);
  offscreen::Render(f.window);  // takes the snapshot and starts the slide
  int tick = 0;
  for (auto _ : state) {
    // One timer tick: advance (kept between 1 and 4 so that the slide never ends) and repaint.
    art.transition.tick = tick++ % 4;
    tk::render::AdvanceTransition(photo, art);
    f.Composite();
  }
}
BENCHMARK(BM_SlideTick)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The paint that starts a slide: the snapshot of the old picture at the box's size, then the
// first frame.
void BM_SlideStart(benchmark::State& state) {
  Fixture f;
  auto& photo = f.Photo();
  auto& art = f.renderer->Box(photo.id);
  f.scene.photo.SetImage(f.scene.photoPicture);
  offscreen::Render(f.window);
  for (auto _ : state) {
    tk::render::RequestTransition(photo, art, 1, 5, 60, art.picture, 0);
    f.Composite();
    state.PauseTiming();
    tk::render::EndTransition(photo, art, false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SlideStart)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// A worker gives the photo box a new 350 by 350 PNG with a slide; the main thread takes its
// sent work in PeekMessageW, whose duration is how long the worker held it.
void BM_WorkerSetImageHold(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    constexpr int kCalls = 100;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      for (int i = 0; i < kCalls; ++i)
        f.scene.photo.SetImage(i % 2 ? f.scene.photoPicture : f.scene.otherPhoto, 1 + i % 4);
      done = true;
    });
    std::vector<double> holds;
    MSG msg;
    while (!done) {
      win::WaitForInput(5);
      const auto start = Clock::now();
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
      holds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      // Paints are the slide's own work, measured by BM_SlideTick; drop them here.
      while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
      }
    }
    worker.join();
    std::sort(holds.begin(), holds.end());
    state.counters["max_hold_us"] = holds.empty() ? 0 : holds.back();
    state.counters["median_hold_us"] = holds.empty() ? 0 : holds[holds.size() / 2];
    state.counters["passes"] = static_cast<double>(holds.size());
  }
}
BENCHMARK(BM_WorkerSetImageHold)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
