// The main window's state record during its WM_DESTROY: while the tune
// closes (MCI_CLOSE stops the tune's voice on the sound output), a message
// that reached the window would fetch its record; the slot is already empty
// then, so no handler can read a record that is being freed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Melody.h"
#include "ResourceImages.h"
#include "Window.h"
#include "audio/virtual_output.h"
#include "display/headless/headless_display.h"
#include "support/scratch_dir.h"
#include "winmm/mci_sequencer.h"

namespace belvo::testing {
namespace {

// A sound output that, whenever a voice is stopped, looks at what the main
// window's user-data slot holds at that moment, and sends the window each
// message whose handler reads the record (a message that arrives then must
// change nothing, not read a record that is gone).
class SlotWatchingOutput : public audio::Output {
 public:
  explicit SlotWatchingOutput(DisplayBackend& display) : tape_(display, audio::VirtualOutput::Mode::kUnrecorded) {}
  bool Audible() override { return tape_.Audible(); }
  void Play(std::string_view slot, std::unique_ptr<audio::Voice> voice) override { tape_.Play(slot, std::move(voice)); }
  void Stop(std::string_view slot) override {
    if (MainWnd != nullptr) {
      slot_at_stop = GetWindowLongPtrA(MainWnd, GWLP_USERDATA);
      if (*slot_at_stop == 0) {
        SendMessageA(MainWnd, WM_WININICHANGE, 0, 0);
        SendMessageA(MainWnd, WM_TIMER, 2, 0);  // the slide's tick
        SendMessageA(MainWnd, WM_LBUTTONUP, 0, 0);
        SendMessageA(MainWnd, WM_RBUTTONUP, 0, 0);
      }
    }
    tape_.Stop(slot);
  }
  bool IsPlaying(std::string_view slot) override { return tape_.IsPlaying(slot); }

  std::optional<LONG_PTR> slot_at_stop;

 private:
  audio::VirtualOutput tape_;
};

TEST(MainWindowDestroy, TheRecordIsOutOfTheSlotWhileTheTuneCloses) {
  ScratchDir scratch;
  std::string runtime = scratch.File("runtime");
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  static headless::HeadlessDisplay display({});
  SetDisplay(&display);
  static SlotWatchingOutput output(display);
  audio::SetOutput(&output);

  LoadImages();
  CreateMainWindow();
  ASSERT_NE(MelodyDevice, 0u) << "the tune is open";
  ASSERT_NE(GetWindowLongPtrA(MainWnd, GWLP_USERDATA), 0) << "the record is in the slot while the window lives";
  ASSERT_TRUE(output.IsPlaying(winmm::kMidiSlot)) << "the tune plays, so closing it stops its voice";
  output.slot_at_stop.reset();

  DestroyMainWindow();
  ASSERT_TRUE(output.slot_at_stop.has_value()) << "closing the tune stopped no voice";
  EXPECT_EQ(*output.slot_at_stop, 0) << "the slot still held the record while the tune closed";

  FreeImages();
  audio::SetOutput(nullptr);
  SetDisplay(nullptr);
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace belvo::testing
