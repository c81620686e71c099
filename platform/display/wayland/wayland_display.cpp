/*
 * Connects to the compositor, binds the globals the card needs, and turns the compositor's events
 * into clicks, a screen size and a work area. Open goes through BindGlobals and then StartProbe,
 * which settles the output and fills the context_ that new windows are given. After that Wait
 * drives the event side: it sleeps on the connection and the wake descriptor, and DispatchPending
 * runs the listeners. Listeners mostly record what happened, in output_lost_, pointer_ and the
 * Output records, and DispatchPending then acts on it in a fixed order. A non-empty lost_ marks a
 * dead connection: Wait stops using the socket and ExitStatus reports the reason.
 */
#include "display/wayland/wayland_display.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/common/scaling.h"
#include "user32/desktop_events.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace belvo::wayland {
namespace {

constexpr int kDefaultDpi = 96;
// Used when XCURSOR_SIZE is unset or atoi does not make a positive number of it: "abc" gives 0, so
// 24 is taken.
constexpr int kCursorSize = 24;

// Serves the messages and name() only. The connection is opened with a null name, which leaves the
// choice of socket to libwayland.
std::string SocketName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name != nullptr && *name != '\0' ? name : "wayland-0";
}

}  // namespace

// --- connection and globals ---------------------------------------------

std::unique_ptr<WaylandDisplay> WaylandDisplay::Open(const std::string& program, std::string& problem) {
  std::string name = SocketName();
  wl_display* connection = wl_display_connect(nullptr);
  if (connection == nullptr) {
    problem = "cannot connect to the Wayland compositor \"" + name + "\"";
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<WaylandDisplay> display(new WaylandDisplay(connection, name));
  display->program_ = program;
  // Returning here destroys a display that may be only partly bound, which is why the destructor
  // tests each global for null.
  if (!display->BindGlobals(problem)) return nullptr;
  // Null lets the compositor choose the output. BindGlobals has to succeed first: StartProbe needs
  // the bound globals and takes outputs_.front().
  display->StartProbe(nullptr);
  return display;
}

WaylandDisplay::WaylandDisplay(wl_display* connection, std::string name)
    : display_(connection), name_(std::move(name)) {}

// Goes from the dependent objects to what they were made from: windows and probe before the shell,
// shm and compositor globals, each xdg output before its wl_output, and the connection last,
// because destroying a proxy still uses it.
WaylandDisplay::~WaylandDisplay() {
  windows_.Clear();
  probe_.reset();
  if (cursor_surface_ != nullptr) wl_surface_destroy(cursor_surface_);
  if (cursor_theme_ != nullptr) wl_cursor_theme_destroy(cursor_theme_);
  if (pointer_.pointer != nullptr) wl_pointer_release(pointer_.pointer);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  for (const auto& output : outputs_) {
    if (output->xdg != nullptr) zxdg_output_v1_destroy(output->xdg);
    wl_output_destroy(output->proxy);
  }
  if (xdg_outputs_ != nullptr) zxdg_output_manager_v1_destroy(xdg_outputs_);
  if (wm_base_ != nullptr) xdg_wm_base_destroy(wm_base_);
  if (context_.layer_shell != nullptr) zwlr_layer_shell_v1_destroy(context_.layer_shell);
  if (context_.shm != nullptr) wl_shm_destroy(context_.shm);
  if (context_.subcompositor != nullptr) wl_subcompositor_destroy(context_.subcompositor);
  if (context_.compositor != nullptr) wl_compositor_destroy(context_.compositor);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

// Runs once for each global the compositor announces, in whatever order it announces them, so no
// branch may count on another global being bound already.
void WaylandDisplay::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                              uint32_t version) {
  auto* self = static_cast<WaylandDisplay*>(data);
  WindowContext& context = self->context_;
  // Binds at the lower of the offered version and the highest one handled here: an offer of 6 with
  // a limit of 4 binds 4, an offer of 3 binds 3. Asking for more than is offered is a protocol
  // error that ends the connection.
  auto bind = [&](const wl_interface* kind, uint32_t highest) {
    return wl_registry_bind(registry, name, kind, std::min(version, highest));
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    // Version 4 is the first whose surfaces accept wl_surface_damage_buffer, which SetCursor uses.
    context.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
    context.subcompositor = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    context.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    context.layer_shell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    // Version 2 brings the scale and done events that kOutputListener relies on.
    self->AddOutput(static_cast<wl_output*>(bind(&wl_output_interface, 2)), name);
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    // Static because libwayland keeps the pointer to the listener, not a copy. The pong has to be
    // sent: a compositor may treat a client that leaves its pings unanswered as hung.
    static const xdg_wm_base_listener pong = {
        .ping = [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
    };
    self->wm_base_ = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(self->wm_base_, &pong, self);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
    // Only the first seat is used; a later one fails the null test above and is left unbound.
    // Version 5 is where the pointer's frame and axis source events begin.
    self->seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
    wl_seat_add_listener(self->seat_, &kSeatListener, self);
  } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    self->xdg_outputs_ = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2));
  } else if (std::strncmp(interface, "org_kde_kwin_", 13) == 0) {
    // KWin: it takes a layer surface's namespace as its window type, and
    // activates a window of any type but a dock or a splash on a click,
    // whatever its keyboard interactivity says, taking the keyboard from the
    // user's window.
    context.name_space = kKwinNoFocusNamespace;
  }
}

// The compositor names a removed global by its number alone, so the number is looked up among the
// outputs; any other global's removal is ignored.
void WaylandDisplay::OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
  auto* self = static_cast<WaylandDisplay*>(data);
  auto gone = std::find_if(self->outputs_.begin(), self->outputs_.end(),
                           [&](const std::unique_ptr<Output>& each) { return each->name == name; });
  if (gone == self->outputs_.end()) return;
  // The card's own output is let go once the card has moved off it.
  if (gone->get() == self->output_) {
    // Only noted here, since context_.output and the windows still refer to this output.
    // DispatchPending calls MoveToRemainingOutput once the listeners have returned.
    self->output_lost_ = true;
    return;
  }
  // The proxies go before the Output record, because their listeners hold a pointer to it.
  if ((*gone)->xdg != nullptr) zxdg_output_v1_destroy((*gone)->xdg);
  wl_output_destroy((*gone)->proxy);
  self->outputs_.erase(gone);
}

// Needs two round trips. The first brings the announcements, and OnGlobal binds objects while it
// runs; the second brings those objects' own first events, such as output sizes and seat
// capabilities.
bool WaylandDisplay::BindGlobals(std::string& problem) {
  static const wl_registry_listener listener = {OnGlobal, OnGlobalRemove};
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &listener, this);
  if (wl_display_roundtrip(display_) < 0) {
    problem = "lost the connection to the Wayland compositor \"" + name_ + "\"";
    return false;
  }
  // Only the first missing item is named, in the order tested here.
  const char* missing = nullptr;
  if (context_.layer_shell == nullptr)
    missing = "no layer shell (zwlr_layer_shell_v1)";
  else if (context_.compositor == nullptr)
    missing = "no wl_compositor";
  else if (context_.subcompositor == nullptr)
    missing = "no wl_subcompositor";
  else if (context_.shm == nullptr)
    missing = "no wl_shm";
  else if (outputs_.empty())
    missing = "no output";
  if (missing != nullptr) {
    problem = "the Wayland compositor \"" + name_ + "\" offers " + missing;
    return false;
  }
  // Catches outputs announced before the xdg-output manager. Those already watched are skipped by
  // WatchXdgOutput, so nothing is bound twice.
  for (const auto& output : outputs_) WatchXdgOutput(*output);
  // The outputs' sizes and the seat's pointer.
  if (wl_display_roundtrip(display_) < 0) {
    problem = "lost the connection to the Wayland compositor \"" + name_ + "\"";
    return false;
  }
  // An unset XCURSOR_THEME passes null, which loads the default theme. A theme that fails to load
  // does not fail the start: SetCursor returns early without one.
  if (const char* theme_size = std::getenv("XCURSOR_SIZE"); theme_size != nullptr && std::atoi(theme_size) > 0)
    cursor_theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), std::atoi(theme_size), context_.shm);
  else
    cursor_theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), kCursorSize, context_.shm);
  cursor_surface_ = wl_compositor_create_surface(context_.compositor);
  return true;
}

// --- the outputs -----------------------------------------------------------

void WaylandDisplay::AddOutput(wl_output* proxy, uint32_t name) {
  // Held by pointer so its address stays the same when outputs_ grows: the listeners and output_
  // keep raw pointers to it.
  auto output = std::make_unique<Output>();
  output->display = this;
  output->proxy = proxy;
  output->name = name;
  wl_output_add_listener(proxy, &kOutputListener, output.get());
  // Without the manager yet, BindGlobals watches it once the manager is known.
  WatchXdgOutput(*output);
  outputs_.push_back(std::move(output));
}

void WaylandDisplay::WatchXdgOutput(Output& output) {
  // Makes the call harmless to repeat, and harmless before the manager has been bound.
  if (xdg_outputs_ == nullptr || output.xdg != nullptr) return;
  static const zxdg_output_v1_listener listener = {
      .logical_position = [](void*, zxdg_output_v1*, int32_t, int32_t) {},
      .logical_size =
          [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
            auto* output = static_cast<Output*>(data);
            output->logical_width = width;
            output->logical_height = height;
            output->display->OutputChanged(*output);
          },
      .done = [](void*, zxdg_output_v1*) {},
      .name = [](void*, zxdg_output_v1*, const char*) {},
      .description = [](void*, zxdg_output_v1*, const char*) {},
  };
  output.xdg = zxdg_output_manager_v1_get_xdg_output(xdg_outputs_, output.proxy);
  zxdg_output_v1_add_listener(output.xdg, &listener, &output);
}

const wl_output_listener WaylandDisplay::kOutputListener = {
    .geometry = [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                   int32_t) {},
    .mode =
        [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
          // A compositor may list other modes too; only the current one describes the screen.
          if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
          auto* output = static_cast<Output*>(data);
          output->mode_width = width;
          output->mode_height = height;
        },
    .done =
        [](void* data, wl_output*) {
          // Mode and scale are merely stored as they arrive and applied together on done, so the
          // screen is not computed from a new mode with an old scale.
          auto* output = static_cast<Output*>(data);
          output->display->OutputChanged(*output);
        },
    .scale = [](void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->scale = factor; },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

// During BindGlobals output_ is still null, so the first sizes are only stored; StartProbe calls
// UpdateScreen itself once the output is chosen.
void WaylandDisplay::OutputChanged(const Output& output) {
  if (&output == output_) UpdateScreen();
}

// The screen in the surfaces' units: what xdg-output says, else the mode
// divided by the output's scale.
void WaylandDisplay::UpdateScreen() {
  if (output_ == nullptr) return;
  // At least 1, so the division below cannot be by zero. Without xdg-output, a 3840x2160 mode at
  // scale 2 gives a 1920x1080 screen; a logical size of 2560x1440 would be taken as it is.
  int scale = std::max(output_->scale, 1);
  int width = output_->logical_width > 0 ? output_->logical_width : output_->mode_width / scale;
  int height = output_->logical_height > 0 ? output_->logical_height : output_->mode_height / scale;
  // Until a size is known the earlier screen and work area stay in place.
  if (width <= 0 || height <= 0) return;
  // A whole-number output scale; the card's pictures grow by it in their buffers.
  int applied = static_cast<int>(EffectiveScale(scale));
  // Windows are rescaled only on a real change, after context_ holds the new scale.
  if (applied != context_.scale) {
    context_.scale = applied;
    for (const auto& each : windows_) each->Rescale();
  }
  // Set before TakeWorkArea, which falls back to screen_ when the probe has no area.
  screen_ = RECT{0, 0, width, height};
  TakeWorkArea();
}

// --- the work area -----------------------------------------------------------

void WaylandDisplay::StartProbe(wl_output* output) {
  // Requires at least one output in outputs_.
  ProbeContext probes{display_, context_.compositor, context_.shm, context_.layer_shell, wm_base_};
  probe_ = std::make_unique<FreeAreaProbe>(probes, output);
  wl_output* shown_on = output != nullptr ? output : probe_->output();
  // The first output is the fallback when the one the probe was shown on is unknown or not in the
  // list.
  output_ = outputs_.front().get();
  for (const auto& each : outputs_)
    if (each->proxy == shown_on) output_ = each.get();
  context_.output = output_->proxy;
  // Comes last: it reads output_, and through TakeWorkArea it reads probe_.
  UpdateScreen();
}

// The free part as the probes found it; the whole screen until they have.
void WaylandDisplay::TakeWorkArea() {
  RECT area = probe_ != nullptr ? probe_->area() : RECT{};
  // An area without width or height counts as not known yet. With a 32 pixel panel on top, {0, 32,
  // 1920, 1080} passes both tests; an all-zero RECT fails them and gives the whole screen.
  work_area_ = area.right > area.left && area.bottom > area.top ? area : screen_;
}

// Called from DispatchPending rather than from a listener, so outputs_ can be changed freely. The
// old output leaves output_, context_ and probe_ before a new one is chosen, and the windows are
// rehomed only after StartProbe has put the new output in context_.
void WaylandDisplay::MoveToRemainingOutput() {
  output_lost_ = false;
  auto gone = std::find_if(outputs_.begin(), outputs_.end(),
                           [&](const std::unique_ptr<Output>& each) { return each.get() == output_; });
  if (gone != outputs_.end()) {
    if ((*gone)->xdg != nullptr) zxdg_output_v1_destroy((*gone)->xdg);
    wl_output_destroy((*gone)->proxy);
    outputs_.erase(gone);
  }
  output_ = nullptr;
  context_.output = nullptr;
  probe_.reset();
  // Without an output the card has nowhere to be: its windows are closed and the card closes.
  if (outputs_.empty()) return;
  StartProbe(outputs_.front()->proxy);
  for (const auto& each : windows_) each->Rehome(display_);
  // DispatchPending reads this flag after the move, so the setting change is broadcast in the same
  // pass.
  settings_changed_ = true;
}

// --- the pointer -------------------------------------------------------------

const wl_seat_listener WaylandDisplay::kSeatListener = {
    .capabilities =
        [](void* data, wl_seat* seat, uint32_t capabilities) {
          // Capabilities can change at any time, as when a mouse is plugged in or pulled out.
          // Checking the present pointer keeps a repeated event from creating a second one.
          auto* self = static_cast<WaylandDisplay*>(data);
          bool has_pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
          if (has_pointer && self->pointer_.pointer == nullptr) {
            self->pointer_.pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(self->pointer_.pointer, &kPointerListener, self);
          } else if (!has_pointer && self->pointer_.pointer != nullptr) {
            wl_pointer_release(self->pointer_.pointer);
            // Also clears the window and position, so nothing stays hovered after the device has
            // gone.
            self->pointer_ = Pointer{};
          }
        },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener WaylandDisplay::kPointerListener = {
    .enter =
        [](void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
          auto* self = static_cast<WaylandDisplay*>(data);
          // Null when the surface is not the main surface of a listed window; clicks are then
          // dropped and the cursor is not set.
          self->pointer_.over = self->FindSurface(surface);
          self->pointer_.x = wl_fixed_to_double(x);
          self->pointer_.y = wl_fixed_to_double(y);
          // The pointer's image is undefined after each enter, and the request to set it needs
          // this event's serial, so it is set again every time.
          if (self->pointer_.over != nullptr) self->SetCursor(serial);
        },
    .leave = [](void* data, wl_pointer*, uint32_t,
                wl_surface*) { static_cast<WaylandDisplay*>(data)->pointer_.over = nullptr; },
    .motion =
        [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
          auto* self = static_cast<WaylandDisplay*>(data);
          self->pointer_.x = wl_fixed_to_double(x);
          self->pointer_.y = wl_fixed_to_double(y);
        },
    .button = [](void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button,
                 uint32_t state) { static_cast<WaylandDisplay*>(data)->OnButton(button, state); },
    .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
};

// The arrow, as the card's windows ask for it.
void WaylandDisplay::SetCursor(uint32_t serial) {
  if (cursor_theme_ == nullptr) return;
  // Themes differ in what they call the arrow, so two common names are tried.
  wl_cursor* cursor = wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr");
  if (cursor == nullptr) cursor = wl_cursor_theme_get_cursor(cursor_theme_, "default");
  if (cursor == nullptr || cursor->image_count == 0) return;
  // Only the first frame is shown, so an animated cursor stands still.
  wl_cursor_image* image = cursor->images[0];
  // The buffer belongs to the theme and must not be destroyed here.
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr) return;
  wl_surface_attach(cursor_surface_, buffer, 0, 0);
  wl_surface_damage_buffer(cursor_surface_, 0, 0, static_cast<int32_t>(image->width),
                           static_cast<int32_t>(image->height));
  wl_surface_commit(cursor_surface_);
  // The hotspot is the pixel of the image that points, measured from its top left corner.
  wl_pointer_set_cursor(pointer_.pointer, serial, cursor_surface_, static_cast<int32_t>(image->hotspot_x),
                        static_cast<int32_t>(image->hotspot_y));
}

// A release is a click of the window under the pointer. While a button is
// held the pointer stays with the window it was pressed on wherever it goes;
// the release counts only over the window, as it does on Windows.
void WaylandDisplay::OnButton(uint32_t button, uint32_t state) {
  if (state != WL_POINTER_BUTTON_STATE_RELEASED || (button != BTN_LEFT && button != BTN_RIGHT)) return;
  WaylandWindow* window = pointer_.over;
  if (window == nullptr) return;
  // Floor, not a plain cast: at -0.4 a cast gives 0 and would count as inside the window, while
  // floor gives -1 and the test below rejects it.
  int x = static_cast<int>(std::floor(pointer_.x));
  int y = static_cast<int>(std::floor(pointer_.y));
  // Valid positions run from 0 to width - 1 and height - 1; on a window 100 wide, x = 100 is
  // already outside.
  if (x < 0 || y < 0 || x >= window->width() || y >= window->height()) return;
  UINT message = button == BTN_LEFT ? WM_LBUTTONUP : WM_RBUTTONUP;
  user32::QueueInput(window->handle(), message, 0, MAKELPARAM(x, y));
  // Makes DispatchPending return true, so Wait hands control back to the card instead of sleeping
  // on a queued click.
  delivered_ = true;
}

// --- the display operations ----------------------------------------------------

RECT WaylandDisplay::ScreenRect() { return screen_; }
RECT WaylandDisplay::WorkArea() { return work_area_; }
int WaylandDisplay::DotsPerInch() { return kDefaultDpi; }

void WaylandDisplay::WindowCreated(HWND window, const WindowFacts& facts) {
  // Look up the owner before adding the window, so the new window cannot be found as its own
  // neighbour.
  WaylandWindow* owner = windows_.Numbered(facts.owner_number);
  // Ends as the last listed window with the same owner, that is the newest one, as the list is in
  // creation order. It stays null for an owner's first window and for a window without an owner.
  WaylandWindow* below = nullptr;
  if (owner != nullptr)
    for (const auto& other : windows_)
      if (other->owner() == owner) below = other.get();
  windows_.Add(std::make_unique<WaylandWindow>(context_, window, facts, owner, below));
}

void WaylandDisplay::WindowShown(HWND window, int command) {
  WaylandWindow* shown = windows_.Find(window);
  if (shown == nullptr) return;
  shown->Show(command != SW_HIDE, display_);
  shown->CommitPlacement();
}

// The moved window is committed after the loop, when its owned windows have already been given
// their new places on it.
void WaylandDisplay::WindowMoved(HWND window, const RECT& rect) {
  WaylandWindow* moved = windows_.Find(window);
  if (moved == nullptr) return;
  moved->Move(rect);
  // Owned windows keep their screen place: their place on the owner changes.
  for (const auto& each : windows_)
    if (each->owner() == moved) each->RepositionBelow();
  moved->CommitPlacement();
}

void WaylandDisplay::WindowPresented(HWND window, const PushedPicture& picture) {
  if (WaylandWindow* target = windows_.Find(window)) target->Present(picture);
}

void WaylandDisplay::WindowDestroyed(HWND window) {
  // pointer_.over is a raw pointer to a window in the list. It is cleared before the removal, or
  // the next button release would read a destroyed window.
  if (pointer_.over != nullptr && pointer_.over->handle() == window) pointer_.over = nullptr;
  windows_.Remove(window);
}

// --- waiting -------------------------------------------------------------------

void WaylandDisplay::Wait(int64_t deadline_ms) {
  // Events already queued are handled first; if any reached the card, there is no reason to sleep.
  if (lost_.empty() && DispatchPending()) return;
  // wl_display_prepare_read fails while undispatched events are queued, so they are dispatched
  // until it succeeds. After that, each path must either read the events or cancel the read.
  while (lost_.empty() && wl_display_prepare_read(display_) != 0)
    if (DispatchPending()) return;
  // Requests are sent before sleeping, otherwise the card could wait for an answer to something
  // the compositor never received.
  if (lost_.empty() && wl_display_flush(display_) < 0 && errno != EAGAIN && errno != EPIPE) {
    // EPIPE shows on the next read as well: the connection is gone.
    wl_display_cancel_read(display_);
    ConnectionLost();
  }
  // Also where every later call ends up once the connection is lost, as the steps above are
  // skipped while lost_ is set.
  if (!lost_.empty()) {
    WaitWithoutConnection(deadline_ms);
    return;
  }
  int timeout = TimeoutUntil(deadline_ms);
  pollfd watched[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wake_fd(), POLLIN, 0}};
  // Without a wake descriptor only the first entry is polled; the second keeps its zero revents,
  // so the DrainWake test below fails. A zero timeout skips poll altogether.
  int ready = timeout == 0 ? 0 : poll(watched, wake_fd() >= 0 ? 2 : 1, timeout);
  if (ready < 0 && errno != EINTR) std::perror("belvo3: poll");
  // A hangup or an error is read as well, since the failing read is what reveals the lost
  // connection.
  if (ready > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    if (wl_display_read_events(display_) < 0) ConnectionLost();
  } else {
    // Gives up the read prepared above; leaving it open would block any other reader of the
    // connection.
    wl_display_cancel_read(display_);
  }
  if (ready > 0 && (watched[1].revents & POLLIN) != 0) DrainWake();
  // Handles what was just read. The result does not matter, since Wait returns either way.
  if (lost_.empty()) DispatchPending();
}

// Without a connection only the wake and the timers are left to wait for.
void WaylandDisplay::WaitWithoutConnection(int64_t deadline_ms) {
  // The first call after the loss ends the session and returns at once, so the card can act on it.
  // Later calls only sleep.
  if (!session_ended_) {
    session_ended_ = true;
    user32::EndSession();
    return;
  }
  pollfd wake{wake_fd(), POLLIN, 0};
  // With no wake descriptor, poll watches nothing and simply sleeps until the timeout.
  if (poll(&wake, wake_fd() >= 0 ? 1 : 0, TimeoutUntil(deadline_ms)) > 0) DrainWake();
}

// Runs the listeners, then acts on what they recorded: work area, lost output, pending pictures
// and closed windows, and the broadcast last. Both result flags start false, so they describe this
// pass alone.
bool WaylandDisplay::DispatchPending() {
  delivered_ = false;
  settings_changed_ = false;
  if (wl_display_dispatch_pending(display_) < 0) {
    ConnectionLost();
    // True although nothing was delivered: Wait returns and finds lost_ set on its next call.
    return true;
  }
  if (probe_ != nullptr && probe_->resized() && probe_->Update()) {
    TakeWorkArea();
    settings_changed_ = true;
  }
  // The compositor closes the surfaces on an output it removes: the
  // output's removal may come just after.
  bool closing = std::any_of(windows_.begin(), windows_.end(), [](const std::unique_ptr<WaylandWindow>& each) {
    return each->closed() && !each->close_posted();
  });
  // The round trip lets a removal still on its way set output_lost_ before the windows are judged.
  // It is skipped when the loss is already known.
  if (closing && !output_lost_ && wl_display_roundtrip(display_) < 0) {
    ConnectionLost();
    return true;
  }
  // Has to precede the loop, so that closed() is asked only after the windows have been rehomed on
  // a remaining output.
  if (output_lost_) MoveToRemainingOutput();
  for (const auto& each : windows_) {
    each->SubmitPending();
    if (each->closed() && !each->close_posted()) {
      // The compositor took the window away (its output went): the card closes it.
      each->MarkClosePosted();
      // Posted once per closing, because close_posted() holds the window back on later passes.
      PostMessageA(each->handle(), WM_CLOSE, 0, 0);
      delivered_ = true;
    }
  }
  bool changed = settings_changed_;
  // Sent after the events are handled: the windows move, which sends requests again.
  if (changed) user32::BroadcastSettingChange();
  // Sends what the steps above requested, as the caller may not come back to Wait at once.
  wl_display_flush(display_);
  return delivered_ || changed;
}

void WaylandDisplay::ConnectionLost() {
  // The first reason is kept; later failures are only consequences of it.
  if (!lost_.empty()) return;
  int error = wl_display_get_error(display_);
  const wl_interface* interface = nullptr;
  uint32_t id = 0;
  // EPROTO means the compositor rejected a request, and only then are there a code and an
  // interface to name. Code 3 on wl_shm would read "error 3 on wl_shm".
  uint32_t code = error == EPROTO ? wl_display_get_protocol_error(display_, &interface, &id) : 0;
  if (error == EPROTO && interface != nullptr)
    lost_ = "the Wayland compositor \"" + name_ + "\" ended the connection: error " + std::to_string(code) + " on " +
            interface->name;
  else
    lost_ = "lost the connection to the Wayland compositor \"" + name_ + "\"";
}

// A loss overrides the card's own status: a card that closed with 0 still exits with 1.
int WaylandDisplay::ExitStatus(int card_status) {
  if (lost_.empty()) return card_status;
  std::fprintf(stderr, "%s: %s\n", program_.c_str(), lost_.c_str());
  std::fflush(stderr);
  return 1;
}

// Compares proxies, so it finds a window by its own surface only; null means that no window in the
// list has it.
WaylandWindow* WaylandDisplay::FindSurface(wl_surface* surface) {
  return windows_.FindIf([&](const WaylandWindow& each) { return each.surface() == surface; });
}

}  // namespace belvo::wayland
