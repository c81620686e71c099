// One window of the card as an X window.
//
// The window is a managed top-level window on a 32-bit ARGB visual, without a
// frame, taskbar or pager entry (an override-redirect one under weston's window
// manager, which would frame, shadow and misplace it). Its pixels are the last
// pushed picture; its bounding shape keeps the pixels that show and its input
// shape the ones a click may land on, so the rest of its rectangle belongs to
// whatever lies beneath. Each picture's pixels are uploaded into a pixmap
// on the server, from which the window is drawn again; the card keeps none
// of the converted pixels. The pictures that come back (the heart's two beat
// frames) are kept, pixmap and shapes, so showing one again is a copy on the
// server and at most two shape requests; the others are let go when the next
// one is shown. On a scaled desktop the window is the card's window grown by
// the desktop's factor: its place, its size and its pixels. A window whose picture
// shows nothing is not mapped at all, so that neither a compositor's shadow nor
// a window manager's list sees it.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/display.h"
#include "display/common/recent_pictures.h"
#include "display/common/scaling.h"
#include "display/common/shape_regions.h"
#include "display/common/window_pixels.h"
#include "display/x11/x11_atoms.h"
#include "display/x11/x11_window_pixmap.h"

namespace belvo::x11 {

// The visual the windows are made on: 32-bit ARGB when the server has one,
// else the screen's own (then nothing can be blended).
struct WindowVisual {
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  ChannelMasks masks;
  bool has_alpha = false;
};

// What all the windows share.
struct WindowContext {
  ::Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  const Atoms* atoms = nullptr;
  WindowVisual visual;
  bool has_shape = false;        // the Shape extension
  bool has_input_shape = false;  // its version 1.1 and later
  std::string instance_name;     // the first part of WM_CLASS: the program
  DesktopScale scale;            // the card's pixels to the screen's
  POINT origin{};                // where the card's (0, 0) lies: the home monitor's corner
  // New windows are override-redirect: weston's window manager would frame
  // and misplace them (x11_window_manager.h).
  bool unmanaged = false;
};

class X11Window {
 public:
  // Makes the X window, unmapped, showing nothing. `owner` is the X window of
  // the owner (0: none).
  X11Window(const WindowContext& context, HWND handle, const WindowFacts& facts, Window owner);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  HWND handle() const { return handle_; }
  int number() const { return number_; }
  Window id() const { return id_; }
  bool shown() const { return shown_; }
  bool mapped() const { return mapped_; }
  int width() const { return width_; }  // on the screen
  int height() const { return height_; }

  // Each true when the window has just been mapped (the caller restacks).
  bool Show(bool shown);
  void Raise();
  void Move(const RECT& card_rect);
  bool Present(const PushedPicture& picture, Look look);
  // Places and draws the window again after the desktop's scale or the home
  // monitor changed.
  bool Rescale(Look look);
  // Shows the last pushed picture again in `look`: a compositing manager
  // came or went. True when the window has just been mapped.
  bool Restyle(Look look);
  // Draws the kept picture again over an exposed part.
  void Repaint(int x, int y, int width, int height);
  // Notes a part the server exposed; the last of a series (`last`) draws
  // the picture once over them all. A window above with a dithered shape
  // exposes this one in as many rectangles as it has holes.
  void Exposed(int x, int y, int width, int height, bool last);
  // The X window was destroyed behind our back: nothing is sent for it any more.
  void Forget() { gone_ = true; }
  bool gone() const { return gone_; }

 private:
  void SetIdentity(const WindowFacts& facts, Window owner);
  void SetIcon(HICON icon);
  void SetSizeHints();
  // Written before every map: a window manager drops them at a withdrawal.
  void SetWindowManagerState();
  void PlaceOnScreen();
  // Presents the last pushed picture again, first letting every kept one go
  // when `forget_kept`.
  bool PresentAgain(Look look, bool forget_kept);
  // Mapped exactly while the card shows the window and its picture shows something.
  bool UpdateMapping();
  // Sends a shape only when it differs from the one the window has.
  void UpdateShape(int kind, const std::vector<ShapeRect>& region, std::optional<std::vector<ShapeRect>>& current);
  void UpdateDitheredBounding(const ShapeBits& shape);
  void SetBackground(Look look);

  // What the window keeps of a picture it has shown: its pixels in the
  // visual's layout at the screen's size, on the server, and its shapes.
  struct Prepared {
    WindowPixmap pixmap;  // none for a picture that shows nothing
    bool shows = false;
    std::vector<ShapeRect> bounding;    // blended: the pixels with any alpha
    std::optional<ShapeBits> dithered;  // cut out: the bounding shape instead
    std::vector<ShapeRect> input;
    // Nothing here holds the pushed bytes: the store's copy is the only one.
    const uint8_t* PushedBytes() const { return nullptr; }
    // What it holds, on the server too.
    size_t Bytes() const {
      return pixmap.bytes() + (bounding.size() + input.size()) * sizeof(ShapeRect) +
             (dithered ? dithered->bits.size() : 0);
    }
  };
  Prepared Prepare(const PushedPicture& picture, Look look);
  // Gives `sink` the converted rows: (rows, width, height, top, count).
  using BandSink = std::function<void(const uint32_t*, int, int, int, int)>;
  void ConvertInBands(const PushedPicture& picture, Look look, const BandSink& sink);

  const WindowContext& context_;
  ::Display* display_;
  HWND handle_;
  int number_;
  bool click_through_;
  bool topmost_;
  bool tool_;
  bool unmanaged_;  // override-redirect: placed, stacked and never focused by the card alone
  Window id_ = 0;
  GC gc_ = nullptr;
  bool shown_ = false;  // as the card asked
  bool mapped_ = false;
  bool shows_pixels_ = false;
  bool gone_ = false;
  RECT card_rect_{};
  // The pictures that come back are the heart's two frames: 2 x 223 x 200
  // pixels, pushed and in the server's pixmaps, 0.7 MB, or 1.8 MB at a
  // desktop scale of 2.
  static constexpr size_t kKeptPictures = 2;
  static constexpr size_t kKeptBytes = size_t{2} << 20;
  RecentPictures<Prepared> recent_{kKeptPictures, kKeptBytes};
  RecentPictures<Prepared>::Entry* current_ = nullptr;  // the last pushed picture
  RECT exposed_{};  // the exposed parts not drawn yet, as one rectangle (empty: none)
  int left_ = 0;
  int top_ = 0;
  int width_ = 1;  // X windows are at least 1 x 1; the card's may be empty
  int height_ = 1;
  // The bounding shape the window has: one of the two, or neither before the first.
  std::optional<std::vector<ShapeRect>> bounding_;
  std::optional<ShapeBits> dithered_;
  GC mask_gc_ = nullptr;                  // for the dither's bitmaps, made with the first
  Look background_for_ = Look::kBlended;  // the window is made with a transparent background
  std::optional<std::vector<ShapeRect>> input_;
  // The conversion's buffers, kept from one picture to the next: a band of
  // rows of at most 64 KiB, and the alphas the shapes are made from.
  static constexpr size_t kBandPixels = 16384;
  std::vector<uint32_t> band_;
  std::vector<uint8_t> alpha_;
};

}  // namespace belvo::x11
