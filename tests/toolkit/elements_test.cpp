// What the element operations report and raise: visibility, opacity and shown/hidden events,
// the copies that SetImage and SetTooltip return, identities, positions and parents.
#include <string>
#include <vector>

#include "tests/toolkit/host_fixture.h"

namespace {

using test_pictures::SolidPng;

// The routines are free functions with no test object to write to, so they share this list. SetUp
// empties it, otherwise entries of one test would show up in the next.
std::vector<std::string> g_events;
// An entry reads id:event:a, for example "7:10261:50" when element 7 gets opacity 50. The fourth
// argument is not recorded.
void Record(tk::ControlId self, int event, std::intptr_t a, std::intptr_t) {
  g_events.push_back(std::to_string(self) + ":" + std::to_string(event) + ":" + std::to_string(a));
}
// The different prefix tells which of two routines bound to the same event has run.
void RecordOther(tk::ControlId, int event, std::intptr_t, std::intptr_t) {
  g_events.push_back("other:" + std::to_string(event));
}

class ElementsTest : public HostTest {
 protected:
  void SetUp() override {
    // The base class creates the window that AttachWhite then turns into a host, so it must run
    // first.
    HostTest::SetUp();
    g_events.clear();
    AttachWhite();
  }
};

// SetVisible returns the state after the call, and without an argument it just reads it. Of the
// five calls two change something, which leaves one hidden event (10246) followed by one shown
// event (10247).
TEST_F(ElementsTest, VisibilityChangesRaiseShownAndHiddenOnlyWhenTheyChange) {
  tk::ImageBox box;
  const tk::ControlId id = box.Create(window_, 10, 10, 20, 20, {});
  box.BindEvent(tk::kEventShown, Record);
  box.BindEvent(tk::kEventHidden, Record);
  EXPECT_TRUE(box.SetVisible(true));
  EXPECT_TRUE(g_events.empty()) << "already visible: nothing happens";
  EXPECT_FALSE(box.SetVisible(false));
  EXPECT_FALSE(box.SetVisible(false));
  EXPECT_FALSE(box.SetVisible());
  EXPECT_TRUE(box.SetVisible(true));
  const std::string i = std::to_string(id);
  EXPECT_EQ(g_events, (std::vector<std::string>{i + ":10246:0", i + ":10247:0"}));
}

TEST_F(ElementsTest, OpacityRaisesItsEventAndBindingAgainReplacesTheRoutine) {
  tk::ImageBox box;
  const tk::ControlId id = box.Create(window_, 10, 10, 20, 20, {});
  box.BindEvent(tk::kEventOpacity, Record);
  EXPECT_EQ(box.SetOpacity(50), 50);
  box.BindEvent(tk::kEventOpacity, RecordOther);
  // The second argument false does not silence the event: the routine bound last still runs, and
  // the first one is not called again.
  EXPECT_EQ(box.SetOpacity(60, false), 60);
  EXPECT_EQ(g_events, (std::vector<std::string>{std::to_string(id) + ":10261:50", "other:10261"}));
}

// The element keeps the received bytes apart from the picture decoded from them. That is why junk
// can be read back although there is nothing to draw.
TEST_F(ElementsTest, SetImageReturnsCopiesOfTheBytesLastReceived) {
  const rt::Bytes first = SolidPng(4, 4, kRed), second = SolidPng(4, 4, kBlue);
  const rt::Bytes junk{1, 2, 3};
  tk::ImageBox box, empty;
  box.Create(window_, 10, 10, 20, 20, first);
  empty.Create(window_, 40, 10, 20, 20, {});
  EXPECT_EQ(box.SetImage(), first);
  EXPECT_EQ(box.SetImage(), first) << "reading back changes nothing";
  EXPECT_TRUE(empty.SetImage().empty());
  EXPECT_EQ(box.SetImage(second), second);
  EXPECT_EQ(box.SetImage(), second);
  EXPECT_EQ(box.SetImage(junk), junk) << "undecodable bytes are still what it received";
  EXPECT_EQ(box.SetImage(), junk);
  // (20, 20) lies inside the box, so white also proves that the earlier blue picture is gone.
  EXPECT_PIXEL(PixelAt(20, 20), kWhite) << "and the box shows no picture";
}

TEST_F(ElementsTest, IdentitiesPositionsTooltipsAndParents) {
  tk::ImageBox parent, unused;
  tk::Label child;
  tk::Button button;
  EXPECT_EQ(unused.ControlIdentity(), 0) << "not created yet";
  EXPECT_FALSE(unused.SetVisible());
  EXPECT_TRUE(unused.SetImage().empty());
  const tk::ControlId parentId = parent.Create(window_, 125, 100, 200, 30, {});
  const tk::ControlId childId = child.Create(parentId, 125, 100, 200, 30, "toast");
  const tk::ControlId buttonId = button.Create(window_, 419, 1, 30, 27);
  EXPECT_EQ(parent.ControlIdentity(), parentId);
  EXPECT_EQ(child.ControlIdentity(), childId);
  EXPECT_NE(parentId, childId);
  EXPECT_NE(buttonId, childId);
  EXPECT_EQ(button.ControlLeft(), 419);
  EXPECT_EQ(parent.SetTooltip("tip"), "tip");

  // This window never went through AttachHost, so Create refuses it and returns 0, the same answer
  // as for a parent id that does not exist.
  HWND plain = offscreen::CreateOffscreenWindow(50, 50);
  tk::ImageBox orphan;
  EXPECT_EQ(orphan.Create(plain, 0, 0, 10, 10, {}), 0) << "only a host takes elements";
  EXPECT_EQ(orphan.Create(tk::ControlId{123456789}, 0, 0, 10, 10, {}), 0);
  // TearDown destroys window_ alone, so the extra window has to be destroyed here.
  DestroyWindow(plain);
}

}  // namespace
