// The part of an output the panels leave free: its size and its place.
//
// The layer shell tells a client the sizes of its surfaces, never their
// places, so three invisible probes on the background layer, none taking
// input, find it out:
//  - `size`, anchored to all four edges with exclusive zone 0, is configured
//    with the free part's size (it is never mapped);
//  - `corner`, 1 x 1, anchored top and left with exclusive zone 0, stands
//    at the free part's top left corner;
//  - `origin`, 1 x 1, anchored top and left with exclusive zone -1, stands
//    at the output's top left corner.
// Each corner probe opens a popup asked far to the top left of it and
// allowed to slide: the compositor slides both to the same corner of the
// area it keeps popups in (the output, or the free part), and tells where
// each went relative to its parent. The difference of the two is the place
// of `corner` relative to `origin`: the free part's offset on the output.
// A compositor that does not slide popups leaves the offset 0, 0.
//
// The probes are created for a given output, or for none, and then the
// compositor picks the output (the focused one); `origin`'s wl_surface.enter
// tells which it picked.
#pragma once

#include <wayland-client.h>

#include <memory>

#include "core/display.h"
#include "display/wayland/wayland_shm_buffers.h"

struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace belvo::wayland {

struct ProbeContext {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  zwlr_layer_shell_v1* layer_shell = nullptr;
  xdg_wm_base* wm_base = nullptr;  // null: the place is taken to be the output's top left
};

class FreeAreaProbe {
 public:
  // `output` null: the compositor chooses. Waits (in round trips) for the
  // first size and place.
  FreeAreaProbe(const ProbeContext& context, wl_output* output);
  ~FreeAreaProbe();
  FreeAreaProbe(const FreeAreaProbe&) = delete;
  FreeAreaProbe& operator=(const FreeAreaProbe&) = delete;

  // The free part in the output's coordinates; empty until configured.
  RECT area() const { return area_; }
  // The output the probes were shown on; null until the compositor says.
  wl_output* output() const { return entered_; }
  // The size probe was configured with a new size since the last Update.
  bool resized() const { return resized_; }
  // Measures the place again after a new size; true when the area changed.
  bool Update();
  // The compositor closed the probes (their output went).
  bool closed() const;

  struct Probe;
  // From a probe's configure: the size probe's new size, a 1 x 1 probe shown.
  void OnProbeConfigured(Probe& probe);

  struct Probe {
    FreeAreaProbe* owner = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    bool mapped = false;  // 1 x 1 probes only: a transparent pixel attached
    bool closed = false;
    int width = 0;  // the last configured size
    int height = 0;
  };

 private:
  void Make(Probe& probe, wl_output* output, uint32_t anchor, int exclusive_zone, int size);
  void Destroy(Probe& probe);
  // Where a popup of `parent` slid to, relative to it; false without an answer.
  bool PopupPlace(const Probe& parent, int& x, int& y);
  POINT MeasureOffset();
  bool Ready() const;

  ProbeContext context_;
  Probe size_;
  Probe corner_;
  Probe origin_;
  std::unique_ptr<ShmBuffer> pixel_;  // one transparent pixel for both corner probes
  wl_output* entered_ = nullptr;
  RECT area_{};
  bool resized_ = false;
};

}  // namespace belvo::wayland
