#include "display/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <utility>

#include "display/x11/x11_bitmap_pixmap.h"
#include "display/x11/x11_icon_image.h"
#include "display/x11/x11_properties.h"
#include "user32/icons.h"

namespace belvo::x11 {
namespace {

constexpr long kEvents = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;

// A dithered shape costs the X server in its number of rectangles, and
// more than in proportion: each change paints what it uncovers (the root
// window's background among it) rectangle by rectangle, every one clipped
// against every rectangle of the windows' clips. The pattern's places grow
// from one pixel to squares of 2 and 4 until the shape keeps within this
// many: the heart's and the bubble's edges stay dithered pixel by pixel,
// while a large picture fading as a whole (the photo) dissolves in squares
// and Xvfb keeps pace with its 40 ms steps.
constexpr size_t kMostDitherRectangles = 6000;
constexpr int kLargestDitherCell = 4;

// _NET_WM_DESKTOP for a window on every workspace.
constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr unsigned long kMotifDecorationsFlag = 1ul << 1;

int Side(LONG from, LONG to) { return static_cast<int>(std::clamp<long>(to - from, 1, SHRT_MAX)); }

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::vector<XRectangle> ToXRectangles(const std::vector<ShapeRect>& region) {
  std::vector<XRectangle> rectangles;
  rectangles.reserve(region.size());
  for (const ShapeRect& r : region)
    rectangles.push_back(XRectangle{static_cast<short>(r.x), static_cast<short>(r.y),
                                    static_cast<unsigned short>(r.width), static_cast<unsigned short>(r.height)});
  return rectangles;
}

}  // namespace

X11Window::X11Window(const WindowContext& context, HWND handle, const WindowFacts& facts, Window owner)
    : context_(context),
      display_(context.display),
      handle_(handle),
      number_(facts.number),
      click_through_((facts.ex_style & WS_EX_TRANSPARENT) != 0),
      topmost_((facts.ex_style & WS_EX_TOPMOST) != 0),
      tool_((facts.ex_style & WS_EX_TOOLWINDOW) != 0),
      unmanaged_(context.unmanaged),
      card_rect_(facts.rect) {
  PlaceOnScreen();
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0;
  attributes.border_pixel = 0;
  attributes.colormap = context.visual.colormap;
  attributes.event_mask = kEvents;
  attributes.bit_gravity = NorthWestGravity;
  attributes.override_redirect = unmanaged_ ? True : False;
  id_ = XCreateWindow(display_, context.root, left_, top_, static_cast<unsigned>(width_),
                      static_cast<unsigned>(height_), 0, context.visual.depth, InputOutput, context.visual.visual,
                      CWBackPixel | CWBorderPixel | CWColormap | CWEventMask | CWBitGravity | CWOverrideRedirect,
                      &attributes);
  XGCValues values{};
  values.graphics_exposures = False;
  gc_ = XCreateGC(display_, id_, GCGraphicsExposures, &values);
  SetIdentity(facts, owner);
  SetIcon(facts.icon);
  SetSizeHints();
  // Nothing shows and nothing is clicked until a picture arrives.
  UpdateShape(ShapeBounding, {}, bounding_);
  UpdateShape(ShapeInput, {}, input_);
}

X11Window::~X11Window() {
  XFreeGC(display_, gc_);
  if (mask_gc_ != nullptr) XFreeGC(display_, mask_gc_);
  if (!gone_) XDestroyWindow(display_, id_);
}

// The names and hints by which window managers, taskbars and a user's rules
// know the window.
void X11Window::SetIdentity(const WindowFacts& facts, Window owner) {
  const Atoms& atoms = *context_.atoms;
  WriteText(display_, id_, XA_WM_NAME, IsAscii(facts.title) ? XA_STRING : atoms.utf8_string, facts.title);
  WriteText(display_, id_, atoms.net_wm_name, atoms.utf8_string, facts.title);

  std::string instance = context_.instance_name;
  std::string class_name = facts.class_name;
  XClassHint class_hint{instance.data(), class_name.data()};
  XSetClassHint(display_, id_, &class_hint);

  // The card takes no keyboard: the window manager never gives it the focus.
  XWMHints wm_hints{};
  wm_hints.flags = InputHint | StateHint;
  wm_hints.input = False;
  wm_hints.initial_state = NormalState;
  XSetWMHints(display_, id_, &wm_hints);

  Atom protocols[] = {atoms.wm_delete_window};
  XSetWMProtocols(display_, id_, protocols, 1);
  if (owner != 0) XSetTransientForHint(display_, id_, owner);

  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    XTextProperty machine{reinterpret_cast<unsigned char*>(host), XA_STRING, 8, std::char_traits<char>::length(host)};
    XSetWMClientMachine(display_, id_, &machine);
    WriteLongs(display_, id_, atoms.net_wm_pid, XA_CARDINAL, {static_cast<unsigned long>(getpid())});
  }

  WriteLongs(display_, id_, atoms.motif_wm_hints, atoms.motif_wm_hints, {kMotifDecorationsFlag, 0, 0, 0, 0});
  WriteLongs(display_, id_, atoms.net_wm_window_type, XA_ATOM,
             {tool_ ? atoms.net_wm_window_type_utility : atoms.net_wm_window_type_normal});
}

// Read by the window manager when the window is mapped. The card is on
// every workspace, as a window on a desktop without workspaces would be.
void X11Window::SetWindowManagerState() {
  const Atoms& atoms = *context_.atoms;
  std::vector<unsigned long> state{atoms.net_wm_state_sticky};
  if (topmost_) state.push_back(atoms.net_wm_state_above);
  if (tool_) {
    state.push_back(atoms.net_wm_state_skip_taskbar);
    state.push_back(atoms.net_wm_state_skip_pager);
  }
  WriteLongs(display_, id_, atoms.net_wm_state, XA_ATOM, state);
  WriteLongs(display_, id_, atoms.net_wm_desktop, XA_CARDINAL, {kAllDesktops});
}

void X11Window::PlaceOnScreen() {
  RECT on_screen = context_.scale.ToScreen(card_rect_);
  left_ = on_screen.left + context_.origin.x;
  top_ = on_screen.top + context_.origin.y;
  width_ = Side(on_screen.left, on_screen.right);
  height_ = Side(on_screen.top, on_screen.bottom);
}

void X11Window::SetIcon(HICON icon) {
  const user32::Icon* found = user32::FindIcon(icon);
  if (found == nullptr) return;
  std::vector<ArgbImage> images;
  for (const user32::IconImage& stored : found->images) {
    bool size_taken = std::any_of(images.begin(), images.end(), [&](const ArgbImage& image) {
      return image.width == stored.width && image.height == stored.height;
    });
    if (size_taken) continue;
    if (std::optional<ArgbImage> image = formats::DecodeIconImage({stored.data, stored.size}))
      images.push_back(std::move(*image));
  }
  if (!images.empty()) WriteLongs(display_, id_, context_.atoms->net_wm_icon, XA_CARDINAL, NetWmIcon(images));
}

// Placed where the card puts it, and of a size the user cannot change. Sent
// again only when the size changes or the window comes up: a sliding window
// would otherwise rewrite it every tick.
void X11Window::SetSizeHints() {
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize | PWinGravity;
  hints.x = left_;
  hints.y = top_;
  hints.width = hints.min_width = hints.max_width = width_;
  hints.height = hints.min_height = hints.max_height = height_;
  hints.win_gravity = StaticGravity;
  XSetWMNormalHints(display_, id_, &hints);
}

bool X11Window::Show(bool shown) {
  shown_ = shown;
  return UpdateMapping();
}

bool X11Window::UpdateMapping() {
  bool map = shown_ && shows_pixels_ && !gone_;
  if (gone_ || map == mapped_) return false;
  mapped_ = map;
  if (!map) {
    if (unmanaged_)
      XUnmapWindow(display_, id_);
    else
      XWithdrawWindow(display_, id_, context_.screen);
    return false;
  }
  SetSizeHints();  // window managers read the position when the window comes up
  SetWindowManagerState();
  XMapWindow(display_, id_);
  return true;
}

void X11Window::Raise() {
  if (!gone_) XRaiseWindow(display_, id_);
}

void X11Window::Move(const RECT& card_rect) {
  if (gone_) return;
  int width = width_;
  int height = height_;
  card_rect_ = card_rect;
  PlaceOnScreen();
  if (width != width_ || height != height_) SetSizeHints();
  XMoveResizeWindow(display_, id_, left_, top_, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
}

// A picture that maps the window is sent to it as an image, and so, blended,
// is a picture converted afresh; the others are copied from their pixmaps. A
// compositing manager such as xcompmgr, when the steps of a window just
// mapped are only copied from pixmaps, can miss the last repaint and keep
// showing the one before the last (the bubble's trail without its body).
// Without one, a picture is uploaded once: into its pixmap.
bool X11Window::Present(const PushedPicture& picture, Look look) {
  if (gone_) return false;
  if (!context_.visual.has_alpha) look = Look::kCutOut;
  PictureKey key = KeyOf(picture, look, context_.scale.factor);
  current_ = recent_.Find(key, picture.pixels);
  bool fresh = current_ == nullptr;
  if (fresh) {
    {
      std::vector<Prepared> passing;
      recent_.LetPassingGo(passing);  // a photo's fade step is never held beside the next
    }
    Prepared prepared = Prepare(picture, look);
    size_t kept_bytes = prepared.Bytes();
    std::vector<Prepared> pushed_out;
    current_ = &recent_.Show(key, picture.pixels, PictureBytes(picture), std::move(prepared), kept_bytes, pushed_out);
  }
  const Prepared& shown = current_->kept;
  SetBackground(look);
  if (shown.dithered) {
    UpdateDitheredBounding(*shown.dithered);
  } else {
    UpdateShape(ShapeBounding, shown.bounding, bounding_);
  }
  if (!click_through_) UpdateShape(ShapeInput, shown.input, input_);
  shows_pixels_ = shown.shows;
  bool mapped_now = UpdateMapping();
  if (mapped_now || (fresh && mapped_ && look == Look::kBlended)) {
    ConvertInBands(picture, look, [&](const uint32_t* rows, int width, int, int top, int count) {
      PutRows(display_, id_, gc_, context_.visual.visual, context_.visual.depth, rows, width, top, count);
    });
  } else if (mapped_) {
    Repaint(0, 0, shown.pixmap.width(), shown.pixmap.height());
  }
  return mapped_now;
}

// The picture in the visual's pixels at the screen's size, a band of rows
// at a time into the same small buffer (a whole picture's buffer, made and
// let go at every picture, costs the process its pages again each time);
// each pixel's alpha, the constant alpha applied, goes to `alpha_`.
void X11Window::ConvertInBands(const PushedPicture& picture, Look look, const BandSink& sink) {
  ScaledPicture scaled;
  PushedPicture source = picture;
  if (!context_.scale.identity()) {
    scaled = ScalePicture(picture, context_.scale);
    source = PushedPicture{scaled.width, scaled.height, scaled.pixels.data(), picture.constant_alpha};
  }
  const int width = std::max(source.width, 0);
  const int height = std::max(source.height, 0);
  if (width == 0 || height == 0) return;
  alpha_.resize(static_cast<size_t>(width) * height);
  const int band = std::max(1, static_cast<int>(kBandPixels) / width);
  band_.resize(static_cast<size_t>(std::min(band, height)) * width);
  for (int top = 0; top < height; top += band) {
    int count = std::min(band, height - top);
    size_t first = static_cast<size_t>(top) * width;
    PushedPicture rows{width, count, source.pixels + first * 4, source.constant_alpha};
    ToWindowPixels(rows, look, context_.visual.masks, band_.data(), alpha_.data() + first);
    sink(band_.data(), width, height, top, count);
  }
}

// The picture uploaded into a pixmap of its own, with its shapes.
X11Window::Prepared X11Window::Prepare(const PushedPicture& picture, Look look) {
  Prepared prepared;
  if (picture.constant_alpha == 0) return prepared;  // shows nothing, whatever its pixels
  int width = 0;
  int height = 0;
  ConvertInBands(picture, look, [&](const uint32_t* rows, int row_width, int rows_in_all, int top, int count) {
    if (top == 0) {
      width = row_width;
      height = rows_in_all;
      // On the root: a window another client destroys takes no pixmap of ours with it.
      prepared.pixmap = WindowPixmap(display_, context_.root, context_.visual.depth, width, height);
    }
    PutRows(display_, prepared.pixmap.id(), gc_, context_.visual.visual, context_.visual.depth, rows, row_width, top,
            count);
  });
  if (width == 0 || height == 0) return prepared;
  const uint8_t* alpha = alpha_.data();
  if (look == Look::kBlended) {
    prepared.bounding = KeptRegion(alpha, width, height, 1);
    prepared.shows = !prepared.bounding.empty();
  } else {
    prepared.dithered = DitheredBits(alpha, width, height, 1);
    for (int cell = 2; cell <= kLargestDitherCell && prepared.dithered->Rectangles() > kMostDitherRectangles; cell *= 2)
      prepared.dithered = DitheredBits(alpha, width, height, cell);
    prepared.shows = prepared.dithered->KeepsAny();
  }
  if (!click_through_) prepared.input = KeptRegion(alpha, width, height, 1);
  if (!prepared.shows) prepared.pixmap = WindowPixmap();  // nothing to draw: no pixmap
  return prepared;
}

// The kept pictures were made for the old scale: the current one is made
// again from its pushed bytes and the others are let go.
bool X11Window::Rescale(Look look) {
  if (gone_) return false;
  Move(card_rect_);
  return PresentAgain(look, true);
}

// The pictures kept in the other look stay for when it comes back.
bool X11Window::Restyle(Look look) { return !gone_ && PresentAgain(look, false); }

// The pushed bytes are copied first: the store may let their entry go.
bool X11Window::PresentAgain(Look look, bool forget_kept) {
  if (current_ == nullptr) return false;
  const size_t size = static_cast<size_t>(current_->key.width) * current_->key.height * 4;
  const uint8_t* pushed = current_->Pushed();
  // Without its bytes the picture shows nothing, whatever they are.
  std::vector<uint8_t> bytes = pushed ? std::vector<uint8_t>(pushed, pushed + size) : std::vector<uint8_t>(size, 0);
  PushedPicture picture{current_->key.width, current_->key.height, bytes.data(), current_->key.constant_alpha};
  if (forget_kept) {
    current_ = nullptr;
    recent_.Clear();
  }
  return Present(picture, look);
}

// Blended, what the window has not drawn yet is transparent. Cut out, the
// server leaves alone what a new shape uncovers, rather than painting it
// (black) rectangle by rectangle before the picture is drawn over it.
void X11Window::SetBackground(Look look) {
  if (background_for_ == look) return;
  if (look == Look::kBlended) {
    XSetWindowBackground(display_, id_, 0);
  } else {
    XSetWindowBackgroundPixmap(display_, id_, None);
  }
  background_for_ = look;
}

void X11Window::Exposed(int x, int y, int width, int height, bool last) {
  if (exposed_.right <= exposed_.left || exposed_.bottom <= exposed_.top) {
    exposed_ = RECT{x, y, x + width, y + height};
  } else {
    exposed_ = RECT{std::min<LONG>(exposed_.left, x), std::min<LONG>(exposed_.top, y),
                    std::max<LONG>(exposed_.right, x + width), std::max<LONG>(exposed_.bottom, y + height)};
  }
  if (!last) return;
  RECT area = std::exchange(exposed_, RECT{});
  Repaint(area.left, area.top, area.right - area.left, area.bottom - area.top);
}

void X11Window::Repaint(int x, int y, int width, int height) {
  if (gone_ || current_ == nullptr) return;
  current_->kept.pixmap.CopyTo(id_, gc_, x, y, width, height);
}

void X11Window::UpdateShape(int kind, const std::vector<ShapeRect>& region,
                            std::optional<std::vector<ShapeRect>>& current) {
  if (!context_.has_shape || (kind == ShapeInput && !context_.has_input_shape)) return;
  if (current && *current == region) return;
  if (kind == ShapeBounding) dithered_.reset();
  std::vector<XRectangle> rectangles = ToXRectangles(region);
  XShapeCombineRectangles(display_, id_, kind, 0, 0, rectangles.data(), static_cast<int>(rectangles.size()), ShapeSet,
                          YXBanded);
  current = region;
}

// The dither goes to the server as a bitmap on a pixmap of depth 1, which
// the Shape extension turns into the window's bounding region in one
// request: Xlib splits the bitmap's upload as the server needs, where a
// list of rectangles must fit in one request of at most 65535 words.
void X11Window::UpdateDitheredBounding(const ShapeBits& shape) {
  if (!context_.has_shape || shape.width <= 0 || shape.height <= 0) return;
  if (dithered_ && *dithered_ == shape) return;
  Pixmap mask =
      CreateBitmapPixmap(display_, id_, static_cast<unsigned>(shape.width), static_cast<unsigned>(shape.height));
  if (mask_gc_ == nullptr) {
    XGCValues values{};
    values.foreground = 1;
    values.background = 0;
    values.graphics_exposures = False;
    mask_gc_ = XCreateGC(display_, mask, GCForeground | GCBackground | GCGraphicsExposures, &values);
  }
  if (PutBitmap(display_, mask, mask_gc_, shape.bits.data(), shape.stride(), shape.width, shape.height)) {
    XShapeCombineMask(display_, id_, ShapeBounding, 0, 0, mask, ShapeSet);
    XFreePixmap(display_, mask);
    dithered_ = shape;
    bounding_.reset();
    return;
  }
  XImage* image =
      XCreateImage(display_, context_.visual.visual, 1, XYBitmap, 0,
                   reinterpret_cast<char*>(const_cast<uint8_t*>(shape.bits.data())), static_cast<unsigned>(shape.width),
                   static_cast<unsigned>(shape.height), 8, shape.stride());
  if (image == nullptr) {
    XFreePixmap(display_, mask);
    return;
  }
  image->byte_order = LSBFirst;
  image->bitmap_bit_order = LSBFirst;
  image->bitmap_unit = 8;
  XPutImage(display_, mask, mask_gc_, image, 0, 0, 0, 0, static_cast<unsigned>(shape.width),
            static_cast<unsigned>(shape.height));
  image->data = nullptr;  // the bits stay the kept picture's
  XDestroyImage(image);
  XShapeCombineMask(display_, id_, ShapeBounding, 0, 0, mask, ShapeSet);
  XFreePixmap(display_, mask);
  dithered_ = shape;
  bounding_.reset();
}

}  // namespace belvo::x11
