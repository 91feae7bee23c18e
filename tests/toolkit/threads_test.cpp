// Workers changing elements while the main thread paints and changes them too; workers stopped
// while their call waits for the main thread, and calls made after the window is gone.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/runtime/runtime.h"
#include "tests/toolkit/host_fixture.h"

namespace {

namespace off = offscreen;
using test_pictures::SolidPng;

constexpr int kPictures = 4;

// Shared by the workers and the main thread. The boxes and pictures are filled in before any
// worker starts and only read afterwards, so just the counters need to be atomic.
struct Stress {
  tk::ImageBox* boxes[2];
  std::vector<rt::Bytes> pictures;
  std::atomic<int> finished{0};
  std::atomic<int> torn{0};
  std::atomic<int> nextWorker{0};

  // Compares whole contents, so bytes mixed from two pictures match none of them.
  bool Known(const rt::Bytes& bytes) const {
    for (const rt::Bytes& p : pictures)
      if (p == bytes) return true;
    return false;
  }
};

void StressWorker(void* param) {
  auto* s = static_cast<Stress*>(param);
  // The atomic increment gives each worker its own number, which staggers them: in round 2, worker
  // 1 uses box 1 and picture 3.
  const int me = s->nextWorker++;
  for (int i = 0; i < 60; ++i) {
    tk::ImageBox& box = *s->boxes[(me + i) % 2];
    const rt::Bytes& picture = s->pictures[static_cast<std::size_t>((me + i) % kPictures)];
    const rt::Bytes copy = box.SetImage(picture, i % 6 - 1, 3, 10);
    // Others may be changing the same box, yet the call must hand back exactly the picture this
    // worker passed.
    if (copy != picture) ++s->torn;
    box.SetVisible(i % 3 != 0);
    // Another thread may have replaced the picture by now, so any known one is accepted.
    if (!s->Known(box.SetImage())) ++s->torn;
    box.SetVisible();
  }
  // Must stay the last access to `s`, which lives on the test's stack and may go once all workers
  // have finished.
  ++s->finished;
}

class ThreadsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    AttachWhite();
  }
};

TEST_F(ThreadsTest, WorkersAndTheMainThreadShareBoxesWithoutTornState) {
  tk::ImageBox a, b;
  Stress s;
  for (int k = 0; k < kPictures; ++k)
    s.pictures.push_back(
        SolidPng(60 + k, 60, 0xFF000000u | static_cast<std::uint32_t>(k * 60) << 8));
  a.Create(window_, 10, 10, 120, 120, s.pictures[0]);
  b.Create(window_, 200, 10, 120, 120, s.pictures[1]);
  s.boxes[0] = &a;
  s.boxes[1] = &b;
  constexpr int kWorkers = 4;
  for (int i = 0; i < kWorkers; ++i) ASSERT_TRUE(rt::StartThread(StressWorker, &s));
  int round = 0;
  const DWORD start = GetTickCount();
  while (s.finished < kWorkers && GetTickCount() - start < 60000) {
    rt::DoEvents();
    off::Render(window_);
    off::StepTransitions(window_);
    if (!s.Known(a.SetImage()) || !s.Known(b.SetImage())) ++s.torn;
    if (++round % 7 == 0) a.SetVisible(!a.SetVisible());
    if (round % 11 == 0) b.SetImage(s.pictures[2], 2, 3, 10);
    win::WaitForInput(1);
  }
  EXPECT_EQ(s.finished, kWorkers);
  EXPECT_EQ(s.torn, 0);
}

// Phase 1 means the worker is about to make its waiting call, and phase 2 that both of its calls
// have returned.
struct Blocked {
  tk::ImageBox* box;
  rt::Bytes picture;
  std::atomic<int> phase{0};
  std::atomic<bool> setImageReturned{false};
  std::atomic<bool> laterCallChanged{false};
};

void BlockedWorker(void* param) {
  auto* b = static_cast<Blocked*>(param);
  b->phase = 1;
  b->box->SetImage(b->picture, 1);  // waits: the main thread is not taking messages
  b->setImageReturned = true;
  // Stopped (or left without a window): later calls change nothing.
  b->laterCallChanged = b->box->SetVisible(false);
  // Set last, so a test that sees 2 can read both flags, and the worker no longer touches the
  // test's locals.
  b->phase = 2;
}

bool WaitFor(const std::atomic<int>& phase, int value) {
  for (int i = 0; i < 1000 && phase != value; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return phase == value;
}

TEST_F(ThreadsTest, AWorkerStoppedWhileItsCallWaitsReturnsAndChangesNothingMore) {
  tk::ImageBox box;
  box.Create(window_, 10, 10, 50, 50, SolidPng(50, 50, kRed));
  Blocked b;
  b.box = &box;
  b.picture = SolidPng(50, 50, kBlue);
  HANDLE thread = nullptr;
  ASSERT_TRUE(rt::StartThread(BlockedWorker, &b, &thread));
  ASSERT_TRUE(WaitFor(b.phase, 1));
  // Phase 1 is set just before the call, so this pause gives the worker time to get into it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(b.setImageReturned) << "the call waits for the main thread";
  rt::KillThread(thread);
  ASSERT_TRUE(WaitFor(b.phase, 2)) << "the stopped worker's call gave up";
  EXPECT_TRUE(b.setImageReturned);
  EXPECT_FALSE(b.laterCallChanged);
  // Handles anything still queued, so that a late change by the worker would show in the next
  // check.
  rt::DoEvents();
  EXPECT_TRUE(box.SetVisible()) << "the stopped worker's SetVisible did nothing";
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, static_cast<DWORD>(-1));
  CloseHandle(thread);
}

TEST_F(ThreadsTest, ClosingTheWindowReleasesAWaitingWorkerAndLaterCallsDoNothing) {
  tk::ImageBox box;
  box.Create(window_, 10, 10, 50, 50, SolidPng(50, 50, kRed));
  Blocked b;
  b.box = &box;
  b.picture = SolidPng(50, 50, kBlue);
  ASSERT_TRUE(rt::StartThread(BlockedWorker, &b));
  ASSERT_TRUE(WaitFor(b.phase, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  SendMessageW(window_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window_));
  ASSERT_TRUE(WaitFor(b.phase, 2));
  EXPECT_FALSE(b.laterCallChanged);
  EXPECT_TRUE(box.SetImage(b.picture).empty())
      << "no window: the main thread's call does nothing too";
}

}  // namespace
