// The element tree alone, on an offscreen window with no renderer: hit-testing into children and
// past hidden elements, the focus order, which presses drag, capture and clicks through the typed
// callbacks, button states, the default colour, and the registry forgetting what is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/tree/button_node.h"
#include "platform/toolkit/tree/colour.h"
#include "platform/toolkit/tree/host_node.h"
#include "platform/toolkit/tree/image_box_node.h"
#include "platform/toolkit/tree/input.h"
#include "platform/toolkit/tree/label_node.h"
#include "platform/toolkit/tree/registry.h"
#include "tests/support/offscreen_host.h"

namespace {

using namespace tk::tree;

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = offscreen::CreateOffscreenWindow(450, 450);
    host_ = AttachHost(window_, true);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  template <class T>
  std::shared_ptr<T> Add(int x, int y, int w, int h, Node* parent = nullptr) {
    auto node = std::make_shared<T>();
    node->window = window_;
    node->parent = parent;
    node->x = x;
    node->y = y;
    node->width = w;
    node->height = h;
    host_->Add(node);
    return node;
  }

  HWND window_ = nullptr;
  std::shared_ptr<HostNode> host_;
};

TEST_F(TreeTest, HitTestFindsTheTopmostShownElementInsideItsParent) {
  auto back = Add<ImageBoxNode>(0, 0, 200, 200);
  auto child = Add<ImageBoxNode>(50, 50, 300, 50, back.get());
  auto over = Add<ImageBoxNode>(150, 150, 100, 100);
  struct Case {
    int x, y;
    Node* expected;
    const char* where;
  } cases[] = {
      {10, 10, back.get(), "the parent alone"},
      {60, 60, child.get(), "the child over its parent"},
      {250, 60, nullptr, "the child outside its parent is not hit"},
      {160, 160, over.get(), "the later element is on top"},
      {400, 400, nullptr, "the bare window"},
  };
  for (const Case& c : cases) EXPECT_EQ(host_->HitTest(c.x, c.y), c.expected) << c.where;
  over->visible = false;
  EXPECT_EQ(host_->HitTest(160, 160), back.get()) << "a hidden element lets the press through";
  back->visible = false;
  EXPECT_EQ(host_->HitTest(60, 60), nullptr) << "a hidden parent hides its children";
}

TEST_F(TreeTest, FocusOrderHoldsShownElementsThatTakeTheMouseChildrenAfterParents) {
  auto a = Add<ImageBoxNode>(0, 0, 10, 10);
  auto child = Add<ButtonNode>(0, 0, 5, 5, a.get());
  auto label = Add<LabelNode>(20, 0, 10, 10);
  auto passive = Add<ImageBoxNode>(40, 0, 10, 10);
  passive->interactive = false;
  auto hidden = Add<ImageBoxNode>(60, 0, 10, 10);
  hidden->visible = false;
  auto b = Add<ButtonNode>(80, 0, 10, 10);
  EXPECT_EQ(host_->FocusOrder(), (std::vector<Node*>{a.get(), child.get(), b.get()}));
  EXPECT_TRUE(PressDrags(*host_, 25, 5)) << "a label never takes the mouse";
  EXPECT_TRUE(PressDrags(*host_, 45, 5)) << "nor does a passive element";
  EXPECT_FALSE(PressDrags(*host_, 85, 5));
  host_->dragByBackground = false;
  EXPECT_FALSE(PressDrags(*host_, 300, 300)) << "without drag by background nothing drags";
}

TEST_F(TreeTest, ClicksReachTheElementThenTheHostWithCaptureAndFocus) {
  std::vector<std::string> calls;
  auto box = Add<ImageBoxNode>(100, 100, 50, 50);
  box->onClick = [&](const Click& c) {
    calls.push_back("box " + std::to_string(c.byMouse) + " " + std::to_string(c.x) + "," +
                    std::to_string(c.y));
  };
  host_->onElementClick = [&](Node& n, const Click&) {
    calls.push_back("host " + std::to_string(n.id));
  };
  offscreen::MousePress(window_, 110, 120);
  EXPECT_EQ(host_->captured, box.get());
  EXPECT_EQ(host_->focus, box.get());
  offscreen::MouseRelease(window_, 112, 122);
  EXPECT_EQ(host_->captured, nullptr);
  offscreen::Key(window_, VK_SPACE);
  const std::string host = "host " + std::to_string(box->id);
  EXPECT_EQ(calls, (std::vector<std::string>{"box 1 112,122", host, "box 0 0,0", host}));

  calls.clear();
  offscreen::MousePress(window_, 110, 120);
  ForgetHidden(*host_, *box);
  offscreen::MouseRelease(window_, 110, 120);
  EXPECT_TRUE(calls.empty()) << "an element hidden while pressed lets go of the press";
}

TEST_F(TreeTest, ButtonStateFollowsHoverAndCapture) {
  auto button = Add<ButtonNode>(0, 0, 10, 10);
  auto other = Add<ImageBoxNode>(20, 0, 10, 10);
  struct Case {
    Node* hover;
    Node* captured;
    ButtonState expected;
  } cases[] = {
      {nullptr, nullptr, kNormal},
      {button.get(), nullptr, kHover},
      {button.get(), button.get(), kPressed},
      {nullptr, button.get(), kNormal},
      {button.get(), other.get(), kNormal},
  };
  for (const Case& c : cases) {
    host_->hover = c.hover;
    host_->captured = c.captured;
    EXPECT_EQ(button->State(*host_), c.expected);
  }
  host_->hover = host_->captured = nullptr;
}

TEST_F(TreeTest, TheRegistryForgetsDestroyedElementsAndHostsWithTheirWindow) {
  tk::ControlId id = 0;
  {
    auto node = std::make_shared<LabelNode>();
    id = RegisterNode(node);
    EXPECT_EQ(FindNode(id), node);
  }
  EXPECT_EQ(FindNode(id), nullptr);
  auto kept = Add<ImageBoxNode>(0, 0, 10, 10);
  EXPECT_NE(kept->id, id) << "an identity is never given twice";
  EXPECT_EQ(FindHost(window_), host_);
  EXPECT_EQ(AttachHost(window_, true), nullptr) << "already a host";
  DestroyWindow(window_);
  EXPECT_EQ(FindHost(window_), nullptr);
}

TEST(Argb, DefaultArgbSwapsRedAndBlueAndTurns255Into254) {
  EXPECT_EQ(ArgbOf(0x808080, 255), 0xFE808080u);
  EXPECT_EQ(ArgbOf(0x808080), 0xFE808080u);
  EXPECT_EQ(ArgbOf(0x000080, 180), 0xB4800000u);
  EXPECT_EQ(ArgbOf(0, 210), 0xD2000000u);
  EXPECT_EQ(ArgbOf(0x12345678, 0), 0x00785634u) << "the high byte is dropped";
  EXPECT_EQ(ArgbOf(0x123456, 256), 0x00563412u);
}

}  // namespace
