// Mouse and keyboard on a host: capture and click, the order of the routines and their
// arguments, Enter, Space and Tab, which points drag the window, and the tooltip.
#include <string>
#include <vector>

#include "tests/toolkit/host_fixture.h"

namespace {

namespace off = offscreen;

// Both routines write to this one list, so its order shows which of them ran first.
std::vector<std::string> g_calls;

void OnElementClick(tk::ControlId self, int event, std::intptr_t a, std::intptr_t b) {
  g_calls.push_back("element " + std::to_string(self) + " " + std::to_string(event) + " " +
                    std::to_string(a) + " " + std::to_string(b));
}
void OnWindowClick(HWND, tk::ControlId element, int flags, std::intptr_t position, int kind) {
  g_calls.push_back("window " + std::to_string(element) + " " + std::to_string(flags) + " " +
                    std::to_string(position) + " " + std::to_string(kind));
}

// Two boxes side by side: A has a click routine of its own and B has none, so a click on A logs
// two entries and a click on B one. The window's routine is set on the host and hears of both.
class InputTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    g_calls.clear();
    AttachWhite();
    host_.SetClickHandler(OnWindowClick);
    a_ = boxA_.Create(window_, 100, 100, 50, 50, {});
    boxA_.BindEvent(tk::kEventClick, OnElementClick);
    b_ = boxB_.Create(window_, 200, 100, 50, 50, {});
  }
  // Builds the entry that OnElementClick would log, with 10244 as the number of the click event.
  // The format must stay in step with that routine, as Window must with OnWindowClick.
  std::string Element(tk::ControlId id, std::intptr_t a, std::intptr_t b) {
    return "element " + std::to_string(id) + " 10244 " + std::to_string(a) + " " +
           std::to_string(b);
  }
  std::string Window(tk::ControlId id, int flags, std::intptr_t position, int kind) {
    return "window " + std::to_string(id) + " " + std::to_string(flags) + " " +
           std::to_string(position) + " " + std::to_string(kind);
  }
  tk::ImageBox boxA_, boxB_;
  tk::ControlId a_ = 0, b_ = 0;
};

TEST_F(InputTest, ClickRunsTheElementRoutineThenTheWindowRoutine) {
  off::Click(window_, 110, 120);
  // The position packs x into the low 16 bits and y into the high ones: (110, 120) becomes
  // 7864430. The element's routine also receives its own id as its first value.
  const std::intptr_t position = 110 + 120 * 65536;
  EXPECT_EQ(g_calls, (std::vector<std::string>{Element(a_, a_, position),
                                               Window(a_, 0, position, tk::kKindImageBox)}));
  g_calls.clear();
  off::Click(window_, 210, 110);  // no routine of its own: only the window's
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{Window(b_, 0, 210 + 110 * 65536, tk::kKindImageBox)}));
}

// A click needs press and release on the same element. Releasing on the bare window or on B gives
// nothing, and B does not get a click it saw no press for.
TEST_F(InputTest, ReleaseAwayFromThePressedElementIsNoClick) {
  off::MousePress(window_, 110, 110);
  off::MouseRelease(window_, 300, 300);
  off::MousePress(window_, 110, 110);
  off::MouseRelease(window_, 210, 110);
  EXPECT_TRUE(g_calls.empty());
  // Moving out and back while held still clicks.
  off::MousePress(window_, 110, 110);
  // Leaving while the button is held does not cancel the press, since only the place of the
  // release counts. The two entries are one click on A, from its own routine and from the
  // window's.
  off::MouseMove(window_, 400, 400);
  off::MouseRelease(window_, 120, 120);
  EXPECT_EQ(g_calls.size(), 2u);
}

// A mouse click also gives A the focus, so the log is cleared before the keys are tried. A key
// click runs the same two routines in the same order, but with 0 both for the position and for the
// value that carries the id in a mouse click.
TEST_F(InputTest, EnterAndSpaceClickTheFocusedElementWithoutPosition) {
  off::Key(window_, VK_RETURN);
  EXPECT_TRUE(g_calls.empty()) << "nothing has the focus yet";
  off::Click(window_, 110, 110);
  g_calls.clear();
  off::Key(window_, VK_RETURN);
  off::Key(window_, VK_SPACE);
  const std::vector<std::string> keyClick{Element(a_, 0, 0), Window(a_, 0, 0, tk::kKindImageBox)};
  std::vector<std::string> twice = keyClick;
  twice.insert(twice.end(), keyClick.begin(), keyClick.end());
  EXPECT_EQ(g_calls, twice);

  g_calls.clear();
  // A had the focus when it was hidden, so this checks that Enter does not reach it any more.
  boxA_.SetVisible(false);
  off::Key(window_, VK_RETURN);
  EXPECT_TRUE(g_calls.empty()) << "a hidden element takes no key click";
}

// Focus moves in order of creation: from A to B, past the passive box, the hidden box and the
// label to the last box, then round to A again.
TEST_F(InputTest, TabMovesTheFocusAmongShownElementsThatTakeTheMouse) {
  tk::ImageBox passive, hidden, last;
  tk::Label label;
  passive.Create(window_, 0, 300, 10, 10, {});
  passive.SetInteractive(false);
  hidden.Create(window_, 20, 300, 10, 10, {}, tk::ImageBoxOptions{.visible = false});
  label.Create(window_, 40, 300, 50, 20, "label");
  const tk::ControlId lastId = last.Create(window_, 100, 300, 10, 10, {});
  off::Click(window_, 110, 110);  // focus on A
  g_calls.clear();
  const std::vector<tk::ControlId> expected{b_, lastId, a_, b_};
  for (tk::ControlId id : expected) {
    off::Key(window_, VK_TAB);
    // The focus itself is not visible to the test, so Space clicks the focused element and the log
    // names it. The last entry is compared because the window's routine runs after the element's
    // own.
    off::Key(window_, VK_SPACE);
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.back(), Window(id, 0, 0, tk::kKindImageBox));
  }
  off::Key(window_, VK_TAB, /*shift=*/true);
  off::Key(window_, VK_SPACE);
  EXPECT_EQ(g_calls.back(), Window(a_, 0, 0, tk::kKindImageBox)) << "Shift+Tab goes back";
}

// Elements created later lie on top. A hidden box is passed over, so A beneath it still takes the
// press. A visible passive box does take the place of B, but not the press, so the window is
// dragged.
TEST_F(InputTest, PressesWhereNothingTakesThemDragTheWindow) {
  tk::ImageBox passive, hiddenOverA, passiveOverB;
  tk::Label label;
  tk::Button button;
  passive.Create(window_, 0, 0, 450, 35, {});
  passive.SetInteractive(false);
  label.Create(window_, 27, 7, 100, 20, "title");
  button.Create(window_, 419, 1, 30, 27);
  hiddenOverA.Create(window_, 100, 100, 50, 50, {}, tk::ImageBoxOptions{.visible = false});
  passiveOverB.Create(window_, 200, 100, 50, 50, {});
  passiveOverB.SetInteractive(false);
  struct Case {
    int x, y;
    bool drags;
    const char* what;
  } cases[] = {
      {300, 300, true, "bare window"},
      {200, 20, true, "passive strip"},
      {40, 15, true, "label"},
      {430, 10, false, "button"},
      {120, 120, false, "box under a hidden box"},
      {220, 120, true, "passive box over a box"},
  };
  for (const Case& c : cases) EXPECT_EQ(off::WouldDrag(window_, c.x, c.y), c.drags) << c.what;
  off::Click(window_, 40, 15);
  off::Click(window_, 220, 120);
  EXPECT_TRUE(g_calls.empty()) << "neither a label nor a passive element clicks";
}

// The text goes in as GBK and is read back as UTF-8, so the two literals differ in bytes but spell
// the same characters.
TEST_F(InputTest, TooltipShowsWhilePointerRestsOnAnElementWithText) {
  boxA_.SetTooltip("\xB9\xD8\xB1\xD5");  // 关闭
  tk::ImageBox passive;
  passive.Create(window_, 300, 300, 50, 50, {});
  passive.SetInteractive(false);
  EXPECT_EQ(passive.SetTooltip("passive"), "passive");
  off::MouseMove(window_, 110, 110);
  // Moving onto an element only makes its tooltip pending, and this call shows it without a real
  // wait.
  off::ShowPendingTooltip(window_);
  EXPECT_EQ(off::TooltipText(window_), "\xE5\x85\xB3\xE9\x97\xAD");
  off::MouseMove(window_, 210, 110);
  EXPECT_EQ(off::TooltipText(window_), "") << "leaving the element hides it";
  off::ShowPendingTooltip(window_);
  EXPECT_EQ(off::TooltipText(window_), "") << "no text, no tooltip";
  off::MouseMove(window_, 310, 310);
  off::ShowPendingTooltip(window_);
  EXPECT_EQ(off::TooltipText(window_), "passive") << "a passive element still has its tooltip";
  ShowWindow(window_, SW_SHOWMINIMIZED);
  EXPECT_EQ(off::TooltipText(window_), "") << "minimising hides it";
}

// -1 means that no WM_CLOSE has arrived, so a close that never reaches the procedure cannot pass
// for a hidden window, which gives 0.
int g_visibleAtClose = -1;
// No message goes on to the default procedure, so the window is destroyed here; the last check of
// the test depends on it.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) {
    g_visibleAtClose = IsWindowVisible(hwnd);
    DestroyWindow(hwnd);
  }
  return 0;
}

TEST(HostClose, HidesTheWindowBeforeItsOwnProcedureGetsTheClose) {
  HWND window = CreateWindowForThread(RecordingProc, nullptr);
  win::SetWindowSurface(window, offscreen::MakeSurface(100, 100));
  ShowWindow(window, SW_SHOW);
  tk::Host host;
  ASSERT_TRUE(host.AttachHost(window, {}, 0, 0, -1, 1, false, true, nullptr));
  // The refused second attach must leave the first in force, since the close below still relies on
  // the host.
  EXPECT_FALSE(host.AttachHost(window, {}, 0, 0, -1, 1, false, true, nullptr)) << "already a host";
  // SendMessageW returns after the message has been handled, so both results can be checked at
  // once.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(g_visibleAtClose, FALSE);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace

namespace {

// The timers need a routine but must not act. At 100000 ms they do not come due while the test
// runs.
void NoTick(HWND, UINT, UINT_PTR, DWORD) {}

// The steps between setting and killing the timers go through tooltips, leaving, hiding, picture
// changes and transitions. None of them may remove a timer that the program set on the same
// window.
TEST_F(InputTest, ToolkitTimersLeaveTheProgramsOwnTimersAlone) {
  for (UINT_PTR id : {UINT_PTR{1}, UINT_PTR{2}, UINT_PTR{0x51A7}})
    SetTimer(window_, id, 100000, NoTick);
  boxA_.SetTooltip("tip");
  off::MouseMove(window_, 110, 110);
  off::MouseMove(window_, 300, 300);
  win::DeliverInput(window_, WM_MOUSELEAVE, 0, 0);
  ShowWindow(window_, SW_HIDE);
  boxA_.SetImage(test_pictures::SolidPng(5, 5, kRed), 1);
  off::Render(window_);
  off::StepTransitions(window_);
  boxA_.SetImage(test_pictures::SolidPng(5, 5, kRed));
  // KillTimer fails for a timer that no longer exists, so success shows that it survived, and it
  // also clears it away.
  for (UINT_PTR id : {UINT_PTR{1}, UINT_PTR{2}, UINT_PTR{0x51A7}})
    EXPECT_TRUE(KillTimer(window_, id)) << id;
}

}  // namespace
