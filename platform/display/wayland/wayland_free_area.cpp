/*
 * Works out the free rectangle of an output from what the compositor answers to three layer
 * surfaces and two short-lived popups. The constructor makes the surfaces and runs round trips
 * until Ready; during these, OnConfigure acknowledges each configure and passes news to
 * OnProbeConfigured, which flags a new size or maps a 1 x 1 probe. Update then joins the size
 * probe's last size with the offset from MeasureOffset and stores the result in area_. Later
 * configures change only the probe and resized_, so area_ stays old until the caller runs Update.
 */
#include "display/wayland/wayland_free_area.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace belvo::wayland {
namespace {

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// How far to the top left of its parent a measuring popup is asked to be:
// beyond any output, so that it slides to the edges of the compositor's area.
constexpr int kFar = 1 << 20;
// Bounds both waiting loops, so a compositor that answers round trips but never sends the awaited
// event cannot hold the caller forever.
constexpr int kRoundTrips = 8;

constexpr uint32_t kAllEdges = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                               ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
constexpr uint32_t kTopLeft = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;

void OnConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height);
void OnClosed(void* data, zwlr_layer_surface_v1*) { static_cast<FreeAreaProbe::Probe*>(data)->closed = true; }
const zwlr_layer_surface_v1_listener kLayerListener = {OnConfigure, OnClosed};

// Filled by the two popup listeners: xdg_popup.configure brings the position, then
// xdg_surface.configure ends the sequence. So `configured` stops the wait, while `placed` says
// whether x and y were really sent.
struct PopupAnswer {
  int x = 0;
  int y = 0;
  bool placed = false;
  bool configured = false;
};

const xdg_popup_listener kPopupListener = {
    .configure =
        [](void* data, xdg_popup*, int32_t x, int32_t y, int32_t, int32_t) {
          auto* answer = static_cast<PopupAnswer*>(data);
          answer->x = x;
          answer->y = y;
          answer->placed = true;
        },
    .popup_done = [](void*, xdg_popup*) {},
    .repositioned = [](void*, xdg_popup*, uint32_t) {},
};

const xdg_surface_listener kPopupSurfaceListener = {
    .configure = [](void* data, xdg_surface*, uint32_t) { static_cast<PopupAnswer*>(data)->configured = true; },
};

}  // namespace

FreeAreaProbe::FreeAreaProbe(const ProbeContext& context, wl_output* output) : context_(context) {
  pixel_ = ShmBuffer::Make(context_.shm, 1, 1);  // zeroed: transparent
  // Size 0 leaves both dimensions to the compositor, which the layer shell permits only with
  // opposite edges anchored; the 1 x 1 probes have two edges and must name a size.
  Make(size_, output, kAllEdges, 0, 0);
  Make(corner_, output, kTopLeft, 0, 1);
  Make(origin_, output, kTopLeft, -1, 1);
  static const wl_surface_listener surface_listener = {
      .enter = [](void* data, wl_surface*,
                  wl_output* entered) { static_cast<FreeAreaProbe*>(data)->entered_ = entered; },
      .leave = [](void*, wl_surface*, wl_output*) {},
  };
  // Added after the commit in Make, yet no enter is missed: events are dispatched only in the
  // round trips below.
  wl_surface_add_listener(origin_.surface, &surface_listener, this);
  for (int tries = 0; tries < kRoundTrips && !Ready(); ++tries)
    if (wl_display_roundtrip(context_.display) < 0) return;
  Update();
}

FreeAreaProbe::~FreeAreaProbe() {
  Destroy(size_);
  Destroy(corner_);
  Destroy(origin_);
}

void FreeAreaProbe::Make(Probe& probe, wl_output* output, uint32_t anchor, int exclusive_zone, int size) {
  probe.owner = this;
  probe.surface = wl_compositor_create_surface(context_.compositor);
  // An empty region takes no input; without one set, a surface accepts input everywhere.
  wl_region* nothing = wl_compositor_create_region(context_.compositor);
  wl_surface_set_input_region(probe.surface, nothing);
  wl_region_destroy(nothing);
  probe.layer = zwlr_layer_shell_v1_get_layer_surface(context_.layer_shell, probe.surface, output,
                                                      ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "belvo3-work-area");
  zwlr_layer_surface_v1_add_listener(probe.layer, &kLayerListener, &probe);
  zwlr_layer_surface_v1_set_anchor(probe.layer, anchor);
  zwlr_layer_surface_v1_set_exclusive_zone(probe.layer, exclusive_zone);
  zwlr_layer_surface_v1_set_size(probe.layer, static_cast<uint32_t>(size), static_cast<uint32_t>(size));
  zwlr_layer_surface_v1_set_keyboard_interactivity(probe.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  // This first commit carries no buffer: it asks for the configure that must come before any
  // attach.
  wl_surface_commit(probe.surface);
}

void FreeAreaProbe::Destroy(Probe& probe) {
  // The layer surface goes before the wl_surface it gives a role to. Resetting the probe
  // afterwards makes a second Destroy harmless.
  if (probe.layer != nullptr) zwlr_layer_surface_v1_destroy(probe.layer);
  if (probe.surface != nullptr) wl_surface_destroy(probe.surface);
  probe = Probe{};
}

namespace {

// The size probe takes every size; the 1 x 1 probes show their pixel at
// the first configure, so that the compositor places them and says which
// output they are on.
void OnConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
  auto* probe = static_cast<FreeAreaProbe::Probe*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  bool same = static_cast<int>(width) == probe->width && static_cast<int>(height) == probe->height;
  // A repeated size is dropped here, so it does not raise resized_ again. A configure of 0 x 0
  // equals the initial values and must still pass, or an unmapped 1 x 1 probe would never get its
  // pixel.
  if (same && (probe->mapped || probe->width > 0)) return;
  probe->width = static_cast<int>(width);
  probe->height = static_cast<int>(height);
  probe->owner->OnProbeConfigured(*probe);
}

}  // namespace

void FreeAreaProbe::OnProbeConfigured(Probe& probe) {
  // Probes are told apart by address, which holds because they are members of an object that
  // cannot be copied.
  if (&probe == &size_) {
    resized_ = true;
    return;
  }
  if (probe.mapped || pixel_ == nullptr) return;
  wl_surface_attach(probe.surface, pixel_->buffer(), 0, 0);
  wl_surface_damage_buffer(probe.surface, 0, 0, 1, 1);
  wl_surface_commit(probe.surface);
  probe.mapped = true;
}

// A closed probe counts as answered, since nothing more will come from it. Without pixel_ the 1 x
// 1 probes can never map or enter an output, so only the size is awaited.
bool FreeAreaProbe::Ready() const {
  bool sized = size_.width > 0 || size_.closed;
  bool placed = pixel_ == nullptr || ((corner_.mapped || corner_.closed) && (origin_.mapped || origin_.closed));
  return sized && placed && (entered_ != nullptr || pixel_ == nullptr || origin_.closed);
}

bool FreeAreaProbe::closed() const { return size_.closed || corner_.closed || origin_.closed; }

bool FreeAreaProbe::Update() {
  // Cleared before measuring: MeasureOffset dispatches events, and a size arriving meanwhile
  // raises the flag again for another Update.
  resized_ = false;
  if (size_.width <= 0 || size_.height <= 0) return false;
  POINT offset = MeasureOffset();
  // Offset 0, 32 with size 1920 x 1048 gives left 0, top 32, right 1920, bottom 1080.
  RECT area{offset.x, offset.y, offset.x + size_.width, offset.y + size_.height};
  if (Same(area, area_)) return false;
  area_ = area;
  return true;
}

POINT FreeAreaProbe::MeasureOffset() {
  int origin_x = 0, origin_y = 0, corner_x = 0, corner_y = 0;
  if (context_.wm_base == nullptr || !origin_.mapped || !corner_.mapped) return POINT{0, 0};
  if (!PopupPlace(origin_, origin_x, origin_y) || !PopupPlace(corner_, corner_x, corner_y)) return POINT{0, 0};
  // With a 32 pixel panel on top and popups kept within the output, origin's popup lands at 0, 0
  // and corner's at 0, -32, so y is 0 - (-32) = 32.
  return POINT{origin_x - corner_x, origin_y - corner_y};
}

bool FreeAreaProbe::PopupPlace(const Probe& parent, int& x, int& y) {
  xdg_positioner* positioner = xdg_wm_base_create_positioner(context_.wm_base);
  xdg_positioner_set_size(positioner, 1, 1);
  xdg_positioner_set_anchor_rect(positioner, 0, 0, 1, 1);
  xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
  xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_TOP_LEFT);
  xdg_positioner_set_offset(positioner, -kFar, -kFar);
  xdg_positioner_set_constraint_adjustment(
      positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
  wl_surface* surface = wl_compositor_create_surface(context_.compositor);
  xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(context_.wm_base, surface);
  // The parent is null here because it is a layer surface; zwlr_layer_surface_v1_get_popup names
  // it below, before the commit.
  xdg_popup* popup = xdg_surface_get_popup(shell_surface, nullptr, positioner);
  PopupAnswer answer;
  xdg_popup_add_listener(popup, &kPopupListener, &answer);
  xdg_surface_add_listener(shell_surface, &kPopupSurfaceListener, &answer);
  zwlr_layer_surface_v1_get_popup(parent.layer, popup);
  wl_surface_commit(surface);
  // The popup gets no buffer, so it is never seen; only its configure is wanted.
  for (int tries = 0; tries < kRoundTrips && !answer.configured; ++tries)
    if (wl_display_roundtrip(context_.display) < 0) break;
  // Role objects are destroyed before their surface, as xdg-shell demands. This also ends the
  // listeners' use of `answer`, which lives on this stack frame.
  xdg_popup_destroy(popup);
  xdg_surface_destroy(shell_surface);
  wl_surface_destroy(surface);
  xdg_positioner_destroy(positioner);
  x = answer.x;
  y = answer.y;
  return answer.placed;
}

}  // namespace belvo::wayland
