#include "display/x11/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "display/x11/x11_desktop_scale.h"
#include "display/x11/x11_errors.h"
#include "display/x11/x11_monitors.h"
#include "display/x11/x11_properties.h"
#include "display/x11/x11_resource_dpi.h"
#include "display/x11/x11_window_manager.h"
#include "display/x11/x11_work_area.h"
#include "user32/desktop_events.h"

namespace belvo::x11 {
namespace {

// What the card is told, whatever the desktop's resolution: it does not
// declare itself aware of it.
constexpr int kCardDpi = 96;
// The card's heart, its main window, in the card's pixels: a monitor that
// cannot hold it whole is no screen for the card, whose heart would rest off
// it, out of reach of a click.
constexpr int kHeartWidth = 223;
constexpr int kHeartHeight = 200;

bool operator!=(const RECT& a, const RECT& b) {
  return a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom;
}

WindowVisual ChooseVisual(::Display* x, int screen, Window root) {
  WindowVisual chosen;
  XVisualInfo info{};
  if (XMatchVisualInfo(x, screen, 32, TrueColor, &info) != 0) {
    chosen.visual = info.visual;
    chosen.depth = 32;
    chosen.colormap = XCreateColormap(x, root, info.visual, AllocNone);
    chosen.has_alpha = true;
  } else {
    chosen.visual = DefaultVisual(x, screen);
    chosen.depth = DefaultDepth(x, screen);
    chosen.colormap = DefaultColormap(x, screen);
  }
  chosen.masks.red = static_cast<uint32_t>(chosen.visual->red_mask);
  chosen.masks.green = static_cast<uint32_t>(chosen.visual->green_mask);
  chosen.masks.blue = static_cast<uint32_t>(chosen.visual->blue_mask);
  uint32_t depth_bits = chosen.depth >= 32 ? 0xFFFFFFFFu : (1u << chosen.depth) - 1;
  uint32_t colour = chosen.masks.red | chosen.masks.green | chosen.masks.blue;
  chosen.masks.alpha = chosen.has_alpha ? depth_bits & ~colour : 0;
  return chosen;
}

}  // namespace

X11Display::X11Display(::Display* connection, std::string program) : x_(connection) {
  int screen = DefaultScreen(x_);
  Window root = RootWindow(x_, screen);
  atoms_ = InternAtoms(x_, screen);
  context_.display = x_;
  context_.screen = screen;
  context_.root = root;
  context_.atoms = &atoms_;
  context_.visual = ChooseVisual(x_, screen, root);
  context_.instance_name = std::move(program);
  int event_base = 0;
  int error_base = 0;
  context_.has_shape = XShapeQueryExtension(x_, &event_base, &error_base) != 0;
  int major = 0;
  int minor = 0;
  if (context_.has_shape && XShapeQueryVersion(x_, &major, &minor) != 0)
    context_.has_input_shape = major > 1 || (major == 1 && minor >= 1);

  WatchCompositingManager();
  look_ = ReadLook();

  root_ = RECT{0, 0, DisplayWidth(x_, screen), DisplayHeight(x_, screen)};
  XSelectInput(x_, root, PropertyChangeMask | StructureNotifyMask);
  int randr_error_base = 0;
  if (XRRQueryExtension(x_, &randr_event_base_, &randr_error_base)) {
    XRRSelectInput(x_, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    randr_event_base_ = -1;
  }
  ReadDesktop();
}

X11Display::~X11Display() {
  windows_.Clear();
  if (context_.visual.has_alpha) XFreeColormap(x_, context_.visual.colormap);
  XCloseDisplay(x_);
}

RECT X11Display::ScreenRect() { return screen_; }
RECT X11Display::WorkArea() { return work_area_; }
int X11Display::DotsPerInch() { return kCardDpi; }

void X11Display::WindowCreated(HWND window, const WindowFacts& facts) {
  X11Window* owner = windows_.Numbered(facts.owner_number);
  Window owner_id = owner != nullptr && !owner->gone() ? owner->id() : 0;
  // Asked at every window: a window manager may start or end while the card runs.
  context_.unmanaged = WindowManagerIsWestons(x_, context_.root, atoms_);
  windows_.Add(std::make_unique<X11Window>(context_, window, facts, owner_id));
}

// A window that comes up goes above the ones made before it, and the ones
// made after it that are shown go above it again: the card's windows stay
// stacked in creation order (the photo over the bubble over the heart).
void X11Display::WindowShown(HWND window, int command) {
  X11Window* shown = windows_.Find(window);
  if (shown != nullptr && shown->Show(command != SW_HIDE)) Restack(shown);
}

// The same when a window is mapped again because its picture shows something.
void X11Display::Restack(X11Window* from) {
  bool later = false;
  for (const auto& each : windows_) {
    later = later || each.get() == from;
    if (later && each->mapped()) each->Raise();
  }
}

void X11Display::WindowMoved(HWND window, const RECT& rect) {
  if (X11Window* moved = windows_.Find(window)) moved->Move(rect);
}

void X11Display::WindowPresented(HWND window, const PushedPicture& picture) {
  X11Window* target = windows_.Find(window);
  if (target != nullptr && target->Present(picture, CurrentLook())) Restack(target);
}

void X11Display::WindowDestroyed(HWND window) { windows_.Remove(window); }

// A compositing manager holds the screen's _NET_WM_CM_Sn selection. The
// server tells of every change of its owner through XFixes (a new owner,
// the owner's window destroyed, its client gone), so the windows change
// their look when a compositing manager comes or goes, still ones too,
// without a look at the selection every frame. Nothing is said on the root
// window when a manager starts (xcompmgr writes no property and sends no
// MANAGER message), so its properties would not tell.
void X11Display::WatchCompositingManager() {
  int error_base = 0;
  int major = 5;
  int minor = 0;
  if (!XFixesQueryExtension(x_, &xfixes_event_base_, &error_base) || !XFixesQueryVersion(x_, &major, &minor)) {
    xfixes_event_base_ = -1;
    return;
  }
  XFixesSelectSelectionInput(x_, context_.root, atoms_.compositing_manager,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
}

Look X11Display::ReadLook() {
  if (!context_.visual.has_alpha) return Look::kCutOut;
  return XGetSelectionOwner(x_, atoms_.compositing_manager) != None ? Look::kBlended : Look::kCutOut;
}

// Without XFixes the selection is asked at every picture, so starting or
// ending a compositing manager changes the look with the next one.
Look X11Display::CurrentLook() {
  if (xfixes_event_base_ < 0) look_ = ReadLook();
  return look_;
}

void X11Display::SwitchLook(Look look) {
  if (look == look_) return;
  look_ = look;
  for (const auto& window : windows_)
    if (window->Restyle(look)) Restack(window.get());
}

void X11Display::Wait(int64_t deadline_ms) {
  // Replies read since the last wait may have brought events along. This is
  // also the last call into Xlib before the poll: every one of them may read
  // events off the socket into Xlib's queue (XFlush does, always), where the
  // poll would not see them and a click would wait for the next timer, up to
  // the 5 s between two beats. XPending finding nothing has flushed too.
  if (!ConnectionLost() && DeliverPendingEvents()) return;
  if (ConnectionLost() && !session_ended_) {
    // The windows close as in any session end; the program says why when it ends.
    session_ended_ = true;
    user32::EndSession();
    return;
  }
  int timeout = TimeoutUntil(deadline_ms);
  if (timeout == 0) return;
  const bool connected = !ConnectionLost();
  // Without a connection only the wake and the timers are left to wait for.
  pollfd watched[2] = {{wake_fd(), POLLIN, 0}, {connected ? ConnectionNumber(x_) : -1, POLLIN, 0}};
  int ready = poll(watched, 2, timeout);
  if (ready < 0 && errno != EINTR) {
    std::perror("belvo3: poll");
    return;
  }
  if (ready > 0 && (watched[0].revents & POLLIN) != 0) DrainWake();
  if (!ConnectionLost()) DeliverPendingEvents();
}

bool X11Display::DeliverPendingEvents() {
  bool delivered = false;
  bool settings_changed = false;
  while (XPending(x_) > 0) {
    XEvent event;
    XNextEvent(x_, &event);
    delivered = HandleEvent(event, settings_changed) || delivered;
  }
  // Sent after the events are handled: the windows move, which talks to the server again.
  if (settings_changed) user32::BroadcastSettingChange();
  return delivered || settings_changed;
}

bool X11Display::HandleEvent(const XEvent& event, bool& settings_changed) {
  switch (event.type) {
    case Expose:
      if (X11Window* window = FindX(event.xexpose.window))
        window->Exposed(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height,
                        event.xexpose.count == 0);
      return false;
    case ButtonRelease: {
      const XButtonEvent& button = event.xbutton;
      X11Window* window = FindX(button.window);
      if (window == nullptr || (button.button != Button1 && button.button != Button3)) return false;
      // After the press the release comes here wherever the pointer went; it
      // counts as a click only over the window, as a release does on Windows.
      if (button.x < 0 || button.y < 0 || button.x >= window->width() || button.y >= window->height()) return false;
      UINT message = button.button == Button1 ? WM_LBUTTONUP : WM_RBUTTONUP;
      const DesktopScale& scale = context_.scale;
      user32::QueueInput(window->handle(), message, 0,
                         MAKELPARAM(scale.ToCardPixel(button.x), scale.ToCardPixel(button.y)));
      return true;
    }
    case ClientMessage: {
      const XClientMessageEvent& client = event.xclient;
      X11Window* window = FindX(client.window);
      if (window == nullptr || client.message_type != atoms_.wm_protocols || client.format != 32 ||
          static_cast<Atom>(client.data.l[0]) != atoms_.wm_delete_window)
        return false;
      PostMessageA(window->handle(), WM_CLOSE, 0, 0);
      return true;
    }
    case DestroyNotify: {
      // Ours are destroyed only after they left windows_: this one went by another hand.
      X11Window* window = FindX(event.xdestroywindow.window);
      if (window == nullptr || window->gone()) return false;
      window->Forget();
      PostMessageA(window->handle(), WM_CLOSE, 0, 0);
      return true;
    }
    case PropertyNotify:
      if (event.xproperty.window == context_.root && HandleRootProperty(event.xproperty.atom)) settings_changed = true;
      return false;
    case ConfigureNotify:
      if (event.xconfigure.window == context_.root) {
        root_ = RECT{0, 0, event.xconfigure.width, event.xconfigure.height};
        if (ReadDesktop()) settings_changed = true;
      }
      return false;
    default:
      if (xfixes_event_base_ >= 0 && event.type == xfixes_event_base_ + XFixesSelectionNotify) {
        if (reinterpret_cast<const XFixesSelectionNotifyEvent&>(event).selection == atoms_.compositing_manager)
          SwitchLook(ReadLook());
        return false;
      }
      // Monitors added, removed or made primary.
      if (randr_event_base_ >= 0 &&
          (event.type == randr_event_base_ + RRScreenChangeNotify || event.type == randr_event_base_ + RRNotify)) {
        XRRUpdateConfiguration(const_cast<XEvent*>(&event));
        if (ReadDesktop()) settings_changed = true;
      }
      return false;
  }
}

bool X11Display::HandleRootProperty(Atom property) {
  if (property == atoms_.net_workarea || property == atoms_.net_current_desktop || property == atoms_.resource_manager)
    return ReadDesktop();
  return false;
}

double X11Display::ReadScale() {
  std::string resources = ReadText(x_, context_.root, atoms_.resource_manager);
  return EffectiveScale(DesktopFactor(XftDpi(resources), std::getenv("GDK_SCALE")));
}

// The card's coordinates have the home monitor's corner at 0, 0 and count
// the card's pixels: a screen pixel p lies at (p - corner) / factor.
bool X11Display::ReadDesktop() {
  DesktopScale scale{ReadScale()};
  const SIZE heart{scale.ToScreen(kHeartWidth), scale.ToScreen(kHeartHeight)};
  RECT monitor = HomeMonitor(ReadMonitors(x_, context_.root), root_, heart);
  std::vector<long> areas = ReadLongs(x_, context_.root, atoms_.net_workarea);
  std::optional<long> desktop = ReadLong(x_, context_.root, atoms_.net_current_desktop);
  RECT area = WorkAreaOnMonitor(WorkAreaFrom(areas, desktop, root_), monitor);
  POINT origin{monitor.left, monitor.top};
  auto card_rect = [&](const RECT& r) {
    return scale.ToCard(RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y});
  };
  RECT screen = card_rect(monitor);
  RECT work_area = card_rect(area);
  bool replaced =
      scale.factor != context_.scale.factor || origin.x != context_.origin.x || origin.y != context_.origin.y;
  bool changed = replaced || screen != screen_ || work_area != work_area_;
  context_.scale = scale;
  context_.origin = origin;
  screen_ = screen;
  work_area_ = work_area;
  if (replaced) {
    Look look = CurrentLook();
    for (const auto& window : windows_)
      if (window->Rescale(look)) Restack(window.get());
  }
  return changed;
}

X11Window* X11Display::FindX(Window id) {
  return windows_.FindIf([&](const X11Window& each) { return each.id() == id; });
}

}  // namespace belvo::x11
