// The card's life on the desktop: one at a time, its farewell, the ways it
// can be closed from outside, and a display that is missing or goes away.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "desktop/desktop_fixture.h"

namespace belvo::desktop {
namespace {

using testing::kEndsWithin;
using testing::kFarewell;

constexpr int kHeartMiddleX = testing::MiddleX(testing::kRestingHeart);
constexpr int kHeartMiddleY = testing::MiddleY(testing::kRestingHeart);
// The tune, written out for the sequencer while the card runs.
constexpr char kTuneFile[] = "bel1.TMP";

class Lifecycle : public DesktopTest {
 protected:
  void StartAndWaitForRest() {
    card_ = StartCard();
    heart_ = WaitForWindow("BelvoWindow");
    ASSERT_TRUE(heart_) << CardErrors();
    ASSERT_TRUE(WaitForTop(*heart_, testing::kRestingHeart.y, 5s));
    ASSERT_TRUE(std::filesystem::exists(RuntimeFile(kTuneFile)));
  }

  std::unique_ptr<Child> card_;
  std::optional<Window> heart_;
};

TEST_F(Lifecycle, RightClickClosesTheCardFiveSecondsLater) {
  StartAndWaitForRest();
  // The 5 s run from the moment the click arrives, somewhere between the
  // start of xdotool and its end; under load that can take a while itself.
  auto before_click = std::chrono::steady_clock::now();
  Click(kHeartMiddleX, kHeartMiddleY, 3);
  auto after_click = std::chrono::steady_clock::now();
  std::optional<Ending> ending = card_->WaitFor(kFarewell + kEndsWithin + 1s);
  auto ended = std::chrono::steady_clock::now();
  ASSERT_TRUE(ending) << "the card still runs long after the right click";
  EXPECT_EQ(ending->status, 0) << CardErrors();
  EXPECT_GT(ended - before_click, kFarewell - 500ms) << "the farewell lasts 5 s";
  EXPECT_LT(ended - after_click, kFarewell + kEndsWithin);
  EXPECT_FALSE(std::filesystem::exists(RuntimeFile(kTuneFile)));
}

TEST_F(Lifecycle, SecondCardEndsAtOnceAndShowsNothing) {
  StartAndWaitForRest();
  auto started = std::chrono::steady_clock::now();
  auto second = StartCard("second");
  std::optional<Ending> ending = second->WaitFor(5s);
  ASSERT_TRUE(ending) << "the second card keeps running";
  EXPECT_EQ(ending->status, 0) << CardErrors("second");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(WindowsOfClass("BelvoWindow").size(), 1u);
  EXPECT_TRUE(card_->Running());
  EXPECT_TRUE(std::filesystem::exists(RuntimeFile(kTuneFile))) << "the first card's tune is left alone";
}

struct OutsideClose {
  const char* name;
  void (*close)(ScreenProbe& probe, Window heart);
};

void PrintTo(const OutsideClose& way, std::ostream* out) { *out << way.name; }

class ClosedFromOutside : public Lifecycle, public ::testing::WithParamInterface<OutsideClose> {};

// Closing the heart closes the card, as its own close does: teardown runs
// and the tune's file goes.
TEST_P(ClosedFromOutside, EndsTheCardCleanly) {
  StartAndWaitForRest();
  GetParam().close(*probe_, *heart_);
  std::optional<Ending> ending = card_->WaitFor(3s);
  ASSERT_TRUE(ending) << "the card still runs";
  EXPECT_EQ(ending->status, 0) << CardErrors();
  EXPECT_EQ(CardErrors().find("X error"), std::string::npos) << CardErrors();
  EXPECT_FALSE(std::filesystem::exists(RuntimeFile(kTuneFile)));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClosedFromOutside,
    ::testing::Values(
        OutsideClose{"WindowManagerClose", [](ScreenProbe& probe, Window heart) { probe.SendDeleteWindow(heart); }},
        OutsideClose{"DestroyedByAnotherClient", [](ScreenProbe& probe, Window heart) { probe.Destroy(heart); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The server going away, or the card's connection being cut, ends the card
// with status 1 and one line naming the display.
TEST_F(Lifecycle, LosingTheDisplayEndsTheCardWithStatusOne) {
  struct Loss {
    const char* name;
    bool kill_server;
  };
  for (Loss loss : {Loss{"connection cut (xdotool windowkill)", false}, Loss{"server ended", true}}) {
    SCOPED_TRACE(loss.name);
    StartAndWaitForRest();
    std::string display = server_.name();
    if (loss.kill_server) {
      probe_.reset();
      server_.Kill();
    } else {
      ASSERT_EQ(Run({xdotool_, "windowkill", std::to_string(*heart_)}).status, 0);
    }
    std::optional<Ending> ending = card_->WaitFor(5s);
    ASSERT_TRUE(ending) << "the card still runs";
    EXPECT_EQ(ending->status, 1);
    EXPECT_FALSE(std::filesystem::exists(RuntimeFile(kTuneFile))) << "the windows closed as in any session end";
    // The sound library may have spoken before; the card's own word is the last line.
    std::string line = "belvo3: lost the connection to the display \"" + display + "\"\n";
    std::string errors = CardErrors();
    EXPECT_TRUE(errors.ends_with(line)) << errors;
    EXPECT_EQ(errors.find("belvo3:"), errors.size() - line.size()) << errors;
  }
}

class WithoutDisplay : public ::testing::TestWithParam<const char*> {};

// Nothing is loaded before the display is there: no mutex, no temporary file.
TEST_P(WithoutDisplay, SaysSoOnOneLineAndExitsOne) {
  belvo::testing::ScratchDir dir;
  std::string runtime = dir.File("runtime");
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  EnvChanges env{{"XDG_RUNTIME_DIR", runtime},
                 {"DISPLAY", std::nullopt},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"BELVO_BACKEND", std::nullopt}};
  if (GetParam()[0] != '\0') env["DISPLAY"] = GetParam();
  Child card({BELVO3}, env, dir.File("stdout"), dir.File("stderr"));
  std::optional<Ending> ending = card.WaitFor(10s);
  ASSERT_TRUE(ending);
  EXPECT_EQ(ending->status, 1);
  // Neither desktop is there: the line names both.
  EXPECT_EQ(belvo::testing::ReadFile(dir.File("stderr")),
            std::string("belvo3: no desktop: no Wayland compositor (WAYLAND_DISPLAY is not set), and cannot open "
                        "display \"") +
                GetParam() + "\"\n");
  EXPECT_EQ(belvo::testing::ReadFile(dir.File("stdout")), "");
  EXPECT_TRUE(std::filesystem::is_empty(runtime));
}

// Unset, and a display number no server has.
INSTANTIATE_TEST_SUITE_P(Displays, WithoutDisplay, ::testing::Values("", ":4093"),
                         [](const auto& info) { return std::string(info.param[0] ? "NoServer" : "Unset"); });

}  // namespace
}  // namespace belvo::desktop
