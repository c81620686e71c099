// One window of the card on a Wayland compositor.
//
// A window without an owner is a layer surface on the overlay layer: above
// ordinary windows, without keyboard focus or a taskbar entry. It is
// anchored to the output's top and left edges with an exclusive zone of -1,
// so panels do not push it and its margins are exactly its screen position.
// An owned window (the bubble, the photo) is a subsurface of its owner's
// surface, stacked above it in creation order as owned windows are, and
// placed at its own screen position less the owner's.
//
// The pictures that come back (the heart's two beat frames) keep their
// buffers and input regions, so showing one again attaches it again, neither
// converted nor copied; the others are converted once and let go when the
// next one is shown.
#pragma once

#include <wayland-client.h>

#include <memory>
#include <vector>

#include "core/display.h"
#include "display/common/recent_pictures.h"
#include "display/common/shape_regions.h"
#include "display/common/window_pixels.h"
#include "display/wayland/wayland_shm_buffers.h"

struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace belvo::wayland {

// The layer surfaces' namespace on KWin, the one type of its window types
// that is never activated by a click (see WaylandDisplay::OnGlobal).
inline constexpr char kKwinNoFocusNamespace[] = "dock";

// What all the windows share.
struct WindowContext {
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wl_shm* shm = nullptr;
  zwlr_layer_shell_v1* layer_shell = nullptr;
  wl_output* output = nullptr;
  const char* name_space = "belvo3";  // kKwinNoFocusNamespace on KWin
  // Output pixels per card pixel: the output's whole-number scale. Places,
  // sizes and input are in the card's pixels (the surfaces' own units); the
  // buffers are this many times larger, so a scaled output shows the card
  // grown smoothly by us rather than by the compositor.
  int scale = 1;
};

class WaylandWindow {
 public:
  // `owner` (may be null) lives longer than this window; `below` is the
  // owner's last owned window made so far (null: none), which this one goes above.
  WaylandWindow(const WindowContext& context, HWND handle, const WindowFacts& facts, WaylandWindow* owner,
                WaylandWindow* below);
  ~WaylandWindow();
  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

  HWND handle() const { return handle_; }
  int number() const { return number_; }
  wl_surface* surface() const { return surface_; }
  WaylandWindow* owner() const { return owner_; }
  int width() const { return rect_.right - rect_.left; }
  int height() const { return rect_.bottom - rect_.top; }
  // The layer surface was closed by the compositor.
  bool closed() const { return closed_; }
  bool close_posted() const { return close_posted_; }
  void MarkClosePosted() { close_posted_ = true; }

  // Shows a top-level window; returns once the compositor has configured it
  // (a round trip on `display`).
  void Show(bool shown, wl_display* display);
  // Takes the new place; the caller commits it (CommitPlacement) after its
  // owned windows have been placed again (RepositionBelow).
  void Move(const RECT& rect);
  void Present(const PushedPicture& picture);
  // A top-level window on the output the context names now: a new layer
  // surface there, shown again if it was shown.
  void Rehome(wl_display* display);
  // Pushes the kept picture again at the output's new scale.
  void Rescale();
  // An owned window placed again after its owner moved.
  void RepositionBelow();
  // Commits the surface whose commit applies this window's place: its own
  // (margins) or its owner's (a subsurface's position).
  void CommitPlacement();
  // Hands over the kept picture when it could not be, memory being short.
  void SubmitPending();

 private:
  static void OnConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height);
  static void OnClosed(void* data, zwlr_layer_surface_v1* layer);
  void MakeLayerSurface();
  void SetLayerSize(int width, int height);
  void SetInputRegion(const std::vector<ShapeRect>& region);
  bool CanShow() const;
  void Submit();

  // What the window keeps of a picture it has shown.
  struct Kept {
    std::unique_ptr<ShmBuffer> buffer;  // null while it has none: an empty picture, or memory short
    int buffer_scale = 1;
    std::vector<ShapeRect> input;  // in the card's pixels
  };
  using Pictures = RecentPictures<Kept>;
  // The entry's pixels in a buffer at its scale; false when memory is short.
  bool FillBuffer(Pictures::Entry& entry);
  void LetGo(std::vector<Kept> kept);

  const WindowContext& context_;
  HWND handle_;
  int number_;
  bool click_through_;
  WaylandWindow* owner_;
  RECT rect_;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  int layer_width_ = 0;  // the size last asked of the compositor
  int layer_height_ = 0;
  bool shown_ = false;
  bool configured_ = false;
  bool closed_ = false;
  bool close_posted_ = false;
  bool pending_ = false;   // a picture waits for the memory of a buffer
  int picture_width_ = 0;  // in the card's pixels
  int picture_height_ = 0;
  std::vector<ShapeRect> input_;
  bool input_set_ = false;
  // The pictures that come back are the heart's two frames: 2 x 223 x 200
  // pixels, pushed and converted, 0.7 MB, or 1.8 MB at a desktop scale of 2.
  static constexpr size_t kKeptPictures = 2;
  static constexpr size_t kKeptBytes = size_t{2} << 20;
  static constexpr size_t kSpareBuffers = 2;
  Pictures recent_{kKeptPictures, kKeptBytes};
  Pictures::Entry* current_ = nullptr;  // the last pushed picture
  SpareBuffers<ShmBuffer> spares_{kSpareBuffers};
};

}  // namespace belvo::wayland
