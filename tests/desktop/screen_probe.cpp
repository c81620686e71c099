/*
 * Reads the screen's pixels, places helper windows and collects input events over one Xlib
 * connection. Xlib buffers requests, so methods that change something end with XSync, and the
 * server has handled the change when they return. Events are drained in a single place,
 * ReadEvents, which sorts them into presses, releases and the last clock reading; whichever method
 * happens to drain the queue, the events the others wait for are kept. After construction ok()
 * must hold before anything else is called, as the methods use the connection unchecked.
 */
#include "desktop/screen_probe.h"

#include "formats/png.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

#include <cstdio>
#include <thread>
#include <utility>

namespace belvo::desktop {
namespace {

// X colour channels have 16 bits. Multiplying by 257 repeats the byte, so 0 stays 0, 128 (0x80)
// becomes 0x8080 and 255 becomes 65535, full intensity.
unsigned long PixelOf(::Display* display, const Rgb& colour) {
  XColor exact{};
  exact.red = static_cast<unsigned short>(colour.r * 257);
  exact.green = static_cast<unsigned short>(colour.g * 257);
  exact.blue = static_cast<unsigned short>(colour.b * 257);
  XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &exact);
  return exact.pixel;
}

}  // namespace

// Clips the area to the shot first, because At() does not check its bounds. With a shot covering x
// 100 to 149, an area from 90 to 119 counts columns 100 to 119; an area wholly outside counts 0.
int Shot::CountOther(const Rect& area, const Rgb& colour) const {
  int count = 0;
  for (int y = std::max(area.y, area_.y); y < std::min(area.y + area.height, area_.y + area_.height); ++y)
    for (int x = std::max(area.x, area_.x); x < std::min(area.x + area.width, area_.x + area_.width); ++x)
      count += !(At(x, y) == colour);
  return count;
}

bool Shot::SavePng(const std::string& path) const {
  std::vector<uint8_t> rgb;
  rgb.reserve(pixels_.size() * 3);
  for (const Rgb& p : pixels_)
    rgb.insert(rgb.end(), {static_cast<uint8_t>(p.r), static_cast<uint8_t>(p.g), static_cast<uint8_t>(p.b)});
  std::string error;
  return belvo::formats::WritePng(path, area_.width, area_.height, belvo::formats::PngPixels::kRgb, rgb, error);
}

ScreenProbe::ScreenProbe(const std::string& display_name) {
  display_ = XOpenDisplay(display_name.c_str());
  if (display_ == nullptr) return;
  Window root = DefaultRootWindow(display_);
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  // InputOnly and never mapped, so it cannot show up in a shot; it exists to have its property
  // changes reported with a server time.
  clock_ = XCreateWindow(display_, root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask,
                         &attributes);
  int event_base = 0;
  int error_base = 0;
  // From version 2.1 on, raw events come whatever grab is active: the
  // release of a click on a card's window comes during the grab its press began.
  int major = 2;
  int minor = 2;
  // XIQueryVersion takes the version the client wants and overwrites it with the one the server
  // will speak, so the check after it reads the server's answer.
  if (XQueryExtension(display_, "XInputExtension", &input_extension_, &event_base, &error_base) &&
      XIQueryVersion(display_, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 1))) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    // Raw events can only be selected on a root window.
    XISelectEvents(display_, root, &mask, 1);
  } else {
    // XQueryExtension may already have stored an opcode although the version is too old. With -1,
    // ReadEvents matches no event and NextButtonRelease gives up at once.
    input_extension_ = -1;
  }
  XSync(display_, False);
}

// Closing the connection also makes the server destroy the clock, the catcher, any covers and the
// root's tile.
ScreenProbe::~ScreenProbe() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

// A tile of the colour, announced as the root's picture: a compositing
// manager paints the root with that instead of its own grey.
void ScreenProbe::SetRootColour(const Rgb& colour) {
  Window root = DefaultRootWindow(display_);
  int screen = DefaultScreen(display_);
  Pixmap tile = XCreatePixmap(display_, root, 1, 1, static_cast<unsigned>(DefaultDepth(display_, screen)));
  GC gc = XCreateGC(display_, tile, 0, nullptr);
  XSetForeground(display_, gc, PixelOf(display_, colour));
  XFillRectangle(display_, tile, gc, 0, 0, 1, 1);
  XFreeGC(display_, gc);
  // The server repeats the 1 x 1 tile over the root, which serves a screen without a compositing
  // manager. The pixmap is deliberately kept: the property below names it by id, and a compositing
  // manager reads it later.
  XSetWindowBackgroundPixmap(display_, root, tile);
  Atom root_picture = XInternAtom(display_, "_XROOTPMAP_ID", False);
  XChangeProperty(display_, root, root_picture, XA_PIXMAP, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&tile), 1);
  // A new background is not painted by itself; clearing the root draws it.
  XClearWindow(display_, root);
  XSync(display_, False);
}

Shot ScreenProbe::TakeShot() {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, DefaultRootWindow(display_), &attributes);
  return TakeShot(Rect{0, 0, attributes.width, attributes.height});
}

// The area must lie within the screen, or the server answers XGetImage with an error. If no image
// comes back, the shot is all black.
Shot ScreenProbe::TakeShot(const Rect& area) {
  XSync(display_, False);
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  std::vector<Rgb> pixels(static_cast<size_t>(area.width) * area.height);
  if (image != nullptr) {
    for (int y = 0; y < area.height; ++y) {
      for (int x = 0; x < area.width; ++x) {
        unsigned long p = XGetPixel(image, x, y);
        // The fixed shifts require a visual with eight bits each of red, green and blue from the
        // top down: 0x336699 gives 51, 102, 153.
        pixels[static_cast<size_t>(y) * area.width + x] =
            Rgb{static_cast<int>((p & image->red_mask) >> 16), static_cast<int>((p & image->green_mask) >> 8),
                static_cast<int>(p & image->blue_mask)};
      }
    }
    XDestroyImage(image);
  }
  return Shot(area, std::move(pixels));
}

// XPending counts only what has arrived, so XNextEvent never blocks here. Event kinds not matched
// below are dropped.
void ScreenProbe::ReadEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == ButtonPress && event.xbutton.window == catcher_) {
      presses_.emplace_back(event.xbutton.x, event.xbutton.y);
    } else if (event.type == PropertyNotify && event.xproperty.window == clock_) {
      clock_read_ = event.xproperty.time;
    } else if (event.type == GenericEvent && event.xcookie.extension == input_extension_ &&
               XGetEventData(display_, &event.xcookie)) {
      // Data fetched by XGetEventData belongs to the caller and must be freed, whatever the
      // event's type.
      const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
      if (raw->evtype == XI_RawButtonRelease) releases_.push_back(raw->time);
      XFreeEventData(display_, &event.xcookie);
    }
  }
}

// Rewriting a property raises a PropertyNotify stamped with the server's time, even when the value
// is unchanged. CurrentTime (0) comes back if no notification was read.
ServerTime ScreenProbe::Now() {
  Atom stamp = XInternAtom(display_, "BELVO_TEST_CLOCK", False);
  long tick = 0;
  XChangeProperty(display_, clock_, stamp, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&tick), 1);
  clock_read_.reset();
  XSync(display_, False);
  ReadEvents();
  // The notification comes before the reply to the sync, so it is there now.
  return clock_read_.value_or(CurrentTime);
}

// Hands out one release per call, oldest first, and leaves later ones queued. The deadline is
// checked after looking, so a wait of zero still looks once.
std::optional<ServerTime> ScreenProbe::NextButtonRelease(std::chrono::milliseconds wait) {
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    XSync(display_, False);
    ReadEvents();
    if (!releases_.empty()) {
      ServerTime released = releases_.front();
      releases_.pop_front();
      return released;
    }
    if (input_extension_ < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ScreenProbe::ForgetButtonReleases() {
  // Without the sync, a release still on its way would arrive after the clearing and be taken for
  // a new one.
  XSync(display_, False);
  ReadEvents();
  releases_.clear();
}

void ScreenProbe::MakeCatcher(const Rect& area, const Rgb& colour) {
  Window root = DefaultRootWindow(display_);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = PixelOf(display_, colour);
  // Keeps a window manager from framing, moving or restacking the window.
  attributes.override_redirect = True;
  attributes.event_mask = ButtonPressMask;
  catcher_ = XCreateWindow(display_, root, area.x, area.y, static_cast<unsigned>(area.width),
                           static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
  XMapWindow(display_, catcher_);
  // A new window starts on top of its siblings, so it has to be lowered explicitly.
  XLowerWindow(display_, catcher_);
  XSync(display_, False);
}

// The cover selects no events: a press on it goes to the root, not to a catcher beneath. Every
// call adds another window, which Destroy() can remove.
Window ScreenProbe::Cover(const Rect& area, const Rgb& colour) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = PixelOf(display_, colour);
  attributes.override_redirect = True;
  Window cover = XCreateWindow(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.width),
                               static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWOverrideRedirect, &attributes);
  XMapRaised(display_, cover);
  XSync(display_, False);
  return cover;
}

// Returns as soon as at least one press is there, so a second click shortly after may only appear
// in the next call. Empty when the wait runs out.
std::vector<std::pair<int, int>> ScreenProbe::TakeCatcherPresses(std::chrono::milliseconds wait) {
  auto deadline = std::chrono::steady_clock::now() + wait;
  do {
    XSync(display_, False);
    ReadEvents();
    if (!presses_.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::exchange(presses_, {});
}

// The server drops a selection's owner when its client disconnects, so a manager that was killed
// reads as not running.
bool ScreenProbe::CompositorRunning() {
  Atom selection = XInternAtom(display_, "_NET_WM_CM_S0", False);
  return XGetSelectionOwner(display_, selection) != None;
}

// Unmapped windows and the probe's own are listed too. The result is empty if the query fails.
std::vector<Window> ScreenProbe::StackingOrder() {
  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> order;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count) != 0) {
    order.assign(children, children + count);
    if (children != nullptr) XFree(children);
  }
  return order;
}

void ScreenProbe::SendDeleteWindow(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask, the message goes to the client that created the window, which decides
  // itself whether to close.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

}  // namespace belvo::desktop

namespace belvo::desktop {

// The sync means a following StackingOrder() no longer lists the window.
void ScreenProbe::Destroy(Window window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

}  // namespace belvo::desktop
