// Windows, messages and timers: what the card relies on from user32.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "user32/delayed_posts.h"
#include "platform/test_display.h"
#include "win32.h"

namespace {

// What a test window saw, in order: "name:message".
std::vector<std::string> seen;
// RecordingProc is a plain function with no way to the fixture, so SetUp points this at the
// running test's display for it to read the clock.
belvo::headless::HeadlessDisplay* display = nullptr;

// The slot keeps the caller's pointer and no copy of the text, so a name given to Make has to
// outlive its window; the tests pass literals.
std::string NameOf(HWND window) {
  char* name = reinterpret_cast<char*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  return name ? name : "?";
}

const UINT kAskNested = WM_USER + 1;
const UINT kAnswer = WM_USER + 2;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
      // Stored before the next line, since NameOf reads this slot and would otherwise record
      // "?:create".
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      seen.push_back(NameOf(window) + ":create");
      return 0;
    }
    case WM_DESTROY:
      seen.push_back(NameOf(window) + ":destroy");
      return 0;
    case WM_TIMER:
      seen.push_back(NameOf(window) + ":timer" + std::to_string(wparam) + "@" + std::to_string(display->NowMs()));
      return 0;
    case kAskNested: {
      seen.push_back(NameOf(window) + ":ask");
      // SendMessageA runs this same procedure again before it returns, so the answer is recorded
      // between ask and got. The 20 sent comes back as 21, and the asker returns 22.
      LRESULT inner = SendMessageA(window, kAnswer, 20, 0);
      seen.push_back(NameOf(window) + ":got" + std::to_string(inner));
      return inner + 1;
    }
    case kAnswer:
      seen.push_back(NameOf(window) + ":answer");
      return static_cast<LRESULT>(wparam) + 1;
    default:
      // Offsets are recorded as numbers, so WM_USER + 7 for window a reads "a:7". The remaining
      // system messages go unrecorded, which keeps them out of the expected lists.
      if (message >= WM_USER) seen.push_back(NameOf(window) + ":" + std::to_string(message - WM_USER));
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

class WindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = MakeTestDisplay(100000);
    display = display_.get();
    seen.clear();
    // The registration outlives a single fixture and a second one returns 0, so only the first
    // SetUp may register; the flag is static for that.
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXA c{};
      c.cbSize = sizeof c;
      c.lpfnWndProc = RecordingProc;
      c.lpszClassName = "TestWindow";
      ASSERT_NE(RegisterClassExA(&c), 0);
      EXPECT_EQ(RegisterClassExA(&c), 0) << "a class is registered once";
      registered = true;
    }
  }

  HWND Make(const char* name, HWND owner = nullptr) {
    // The class was registered as TestWindow; the lower case here checks that the lookup ignores
    // case. The name goes in twice, as the title and as the create parameter that WM_CREATE
    // stores.
    return CreateWindowExA(WS_EX_LAYERED, "testwindow", name, WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr,
                           const_cast<char*>(name));
  }

  // Dispatches until the run ends or `stop_after` messages went by.
  void Pump(int stop_after = 1000) {
    MSG msg;
    try {
      // WM_QUIT makes GetMessageA return 0 and ends the loop; a RunEnded thrown on the way ends it
      // too, without failing the test.
      for (int i = 0; i < stop_after && GetMessageA(&msg, nullptr, 0, 0) > 0; ++i) DispatchMessageA(&msg);
    } catch (RunEnded&) {
    }
  }

  TestDisplay display_;
};

TEST_F(WindowManager, CreateRunsWmCreateInsideTheCallAndKeepsAPointer) {
  HWND window = Make("a");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"a:create"}));
  // The user data slot holds a whole pointer, not 32 bits of it.
  LONG_PTR wide = static_cast<LONG_PTR>(0x12345678) << 20;
  // The value is 0x1234567800000, which needs 49 bits; a 32-bit slot would give back 0x67800000.
  LONG_PTR before = SetWindowLongPtrA(window, GWLP_USERDATA, wide);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), wide);
  // The name pointer has to be back before DestroyWindow, because the WM_DESTROY branch reads the
  // slot as a string.
  SetWindowLongPtrA(window, GWLP_USERDATA, before);
  DestroyWindow(window);
}

TEST_F(WindowManager, SendMessageNestsOnTheSameThreadAndReturnsTheResult) {
  HWND window = Make("a");
  seen.clear();
  EXPECT_EQ(SendMessageA(window, kAskNested, 0, 0), 22);
  EXPECT_EQ(seen, (std::vector<std::string>{"a:ask", "a:answer", "a:got21"}));
  EXPECT_EQ(SendMessageA(nullptr, kAnswer, 1, 0), 0) << "no window: nothing runs";
  DestroyWindow(window);
}

TEST_F(WindowManager, DestroyingAnOwnerDestroysItsOwnedWindowsFirst) {
  HWND owner = Make("owner");
  HWND first = Make("first", owner);
  HWND second = Make("second", owner);
  seen.clear();
  EXPECT_TRUE(DestroyWindow(owner));
  // The owned windows go newest first, and the owner gets its WM_DESTROY last.
  EXPECT_EQ(seen, (std::vector<std::string>{"second:destroy", "first:destroy", "owner:destroy"}));
  seen.clear();
  for (HWND gone : {owner, first, second}) {
    EXPECT_FALSE(DestroyWindow(gone));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessageA(gone, kAnswer, 1, 0), 0);
    EXPECT_FALSE(PostMessageA(gone, kAnswer, 1, 0));
  }
  EXPECT_TRUE(seen.empty());
  HWND later = Make("later");
  EXPECT_NE(later, owner) << "a handle is never given to a second window";
  DestroyWindow(later);
}

TEST_F(WindowManager, PostedMessagesComeInOrderThenQuit) {
  HWND a = Make("a");
  HWND b = Make("b");
  seen.clear();
  PostMessageA(a, WM_USER + 7, 0, 0);
  PostMessageA(b, WM_USER + 8, 0, 0);
  PostMessageA(a, WM_USER + 9, 0, 0);
  PostMessageA(b, WM_CLOSE, 0, 0);  // the default handling destroys b
  // b still exists when this is posted; the WM_CLOSE ahead of it destroys b during the loop, so
  // "b:10" never shows up.
  PostMessageA(b, WM_USER + 10, 0, 0);
  PostQuitMessage(3);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(seen, (std::vector<std::string>{"a:7", "b:8", "a:9", "b:destroy"}))
      << "the message for the destroyed window is dropped";
  DestroyWindow(a);
}

TEST_F(WindowManager, TimersFollowTheVirtualClock) {
  HWND a = Make("a");
  HWND b = Make("b");
  seen.clear();
  SetTimer(a, 1, 1000, nullptr);
  SetTimer(b, 2, 300, nullptr);
  Pump(4);  // b at 300, 600, 900, a at 1000
  EXPECT_EQ(seen, (std::vector<std::string>{"b:timer2@300", "b:timer2@600", "b:timer2@900", "a:timer1@1000"}));
  seen.clear();
  // b's next tick was due at 1200; the same id with a new interval replaces it, giving 1500 and
  // 2000.
  SetTimer(b, 2, 500, nullptr);  // re-arming restarts the interval from now (1000)
  KillTimer(a, 1);
  Pump(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"b:timer2@1500", "b:timer2@2000"}));
  EXPECT_FALSE(KillTimer(a, 1)) << "a killed timer is gone";
  DestroyWindow(b);  // its timer dies with it
  seen.clear();
  // With no timer and no message left, the clock runs on to the display's 100000 ms, where the run
  // ends.
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{}));
  EXPECT_EQ(display->NowMs(), 100000) << "nothing was left to wait for";
  DestroyWindow(a);
}

TEST_F(WindowManager, MovesAndSizesSeparately) {
  HWND a =
      CreateWindowExA(0, "TestWindow", "a", WS_POPUP, 5, 6, 7, 8, nullptr, nullptr, nullptr, const_cast<char*>("a"));
  // SWP_NOSIZE makes the two zeros count for nothing: the 7 by 8 size stays, so right is 107 and
  // bottom 208.
  SetWindowPos(a, nullptr, 100, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT r{};
  GetWindowRect(a, &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{100, 200, 107, 208}));
  SetWindowPos(a, nullptr, 0, 0, 30, 40, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(a, &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{100, 200, 130, 240}));
  DestroyWindow(a);
  EXPECT_FALSE(GetWindowRect(a, &r));
}

TEST_F(WindowManager, DelayedPostsArriveAtTheirMomentUnlessTakenBack) {
  HWND a = Make("a");
  seen.clear();
  int posted = 0;
  belvo::user32::PostMessageAt(700, a, WM_USER + 5, 0, 0, [&] { ++posted; });
  auto cancelled = belvo::user32::PostMessageAt(300, a, WM_USER + 6, 0, 0);
  belvo::user32::PostMessageAt(500, a, WM_USER + 4, 0, 0);
  // Due at 600, between the posts at 500 and 700, so the result shows timers and delayed posts
  // ordered on one clock.
  SetTimer(a, 1, 600, nullptr);
  EXPECT_TRUE(belvo::user32::CancelDelayedPost(cancelled));
  EXPECT_FALSE(belvo::user32::CancelDelayedPost(cancelled));
  MSG msg;
  std::vector<std::string> order;
  // The messages are only taken, not dispatched, and noted with the clock at that moment. Three is
  // the limit because the timer would fire again at 1200.
  for (int i = 0; i < 3 && GetMessageA(&msg, nullptr, 0, 0) > 0; ++i)
    order.push_back(std::to_string(msg.message) + "@" + std::to_string(display->NowMs()));
  KillTimer(a, 1);
  EXPECT_EQ(order, (std::vector<std::string>{std::to_string(WM_USER + 4) + "@500", std::to_string(WM_TIMER) + "@600",
                                             std::to_string(WM_USER + 5) + "@700"}));
  EXPECT_EQ(posted, 1);
  DestroyWindow(a);
}

// The rectangle covers x 308 to 324 and y 345 to 361; 325 and 362 are the first values outside.
TEST(PtInRect, RightColumnAndBottomRowAreOutside) {
  RECT r{308, 345, 325, 362};
  EXPECT_TRUE(PtInRect(&r, POINT{308, 345}));
  EXPECT_TRUE(PtInRect(&r, POINT{324, 361}));
  EXPECT_FALSE(PtInRect(&r, POINT{325, 361}));
  EXPECT_FALSE(PtInRect(&r, POINT{324, 362}));
  EXPECT_FALSE(PtInRect(&r, POINT{307, 350}));
}

}  // namespace
