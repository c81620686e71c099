#include "display/wayland/wayland_window.h"

#include <algorithm>

#include "display/common/scaling.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace belvo::wayland {
namespace {

// A window is at least 1 x 1, as on X11; the card's may be empty.
RECT AtLeastOnePixel(RECT rect) {
  rect.right = std::max(rect.right, rect.left + 1);
  rect.bottom = std::max(rect.bottom, rect.top + 1);
  return rect;
}

}  // namespace

WaylandWindow::WaylandWindow(const WindowContext& context, HWND handle, const WindowFacts& facts, WaylandWindow* owner,
                             WaylandWindow* below)
    : context_(context),
      handle_(handle),
      number_(facts.number),
      click_through_((facts.ex_style & WS_EX_TRANSPARENT) != 0),
      owner_(owner),
      rect_(AtLeastOnePixel(facts.rect)) {
  surface_ = wl_compositor_create_surface(context.compositor);
  wl_surface_set_user_data(surface_, this);
  // Nothing is clicked until a picture says where; a click-through window never.
  SetInputRegion({});
  if (owner_ != nullptr) {
    subsurface_ = wl_subcompositor_get_subsurface(context.subcompositor, surface_, owner_->surface());
    // Its pictures show when they are pushed, not at the owner's next commit.
    wl_subsurface_set_desync(subsurface_);
    wl_subsurface_place_above(subsurface_, below != nullptr ? below->surface() : owner_->surface());
    RepositionBelow();
  }
}

WaylandWindow::~WaylandWindow() {
  if (layer_ != nullptr) zwlr_layer_surface_v1_destroy(layer_);
  if (subsurface_ != nullptr) wl_subsurface_destroy(subsurface_);
  wl_surface_destroy(surface_);
}

void WaylandWindow::MakeLayerSurface() {
  layer_ = zwlr_layer_shell_v1_get_layer_surface(context_.layer_shell, surface_, context_.output,
                                                 ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, context_.name_space);
  static const zwlr_layer_surface_v1_listener listener = {OnConfigure, OnClosed};
  zwlr_layer_surface_v1_add_listener(layer_, &listener, this);
  zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
  zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
}

void WaylandWindow::OnConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t) {
  // The size asked for is the size wanted: the compositor has no say in it.
  auto* window = static_cast<WaylandWindow*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  window->configured_ = true;
}

void WaylandWindow::OnClosed(void* data, zwlr_layer_surface_v1*) { static_cast<WaylandWindow*>(data)->closed_ = true; }

void WaylandWindow::Show(bool shown, wl_display* display) {
  if (shown == shown_) return;
  shown_ = shown;
  if (owner_ != nullptr) {
    if (shown) {
      Submit();
    } else {
      wl_surface_attach(surface_, nullptr, 0, 0);
      wl_surface_commit(surface_);
    }
    return;
  }
  if (!shown) {
    // A null buffer unmaps a layer surface; showing it again starts over
    // with a commit without a buffer and a new configure.
    configured_ = false;
    layer_width_ = layer_height_ = 0;
    if (layer_ != nullptr) {
      wl_surface_attach(surface_, nullptr, 0, 0);
      wl_surface_commit(surface_);
    }
    return;
  }
  if (layer_ == nullptr) MakeLayerSurface();
  if (picture_width_ > 0 && picture_height_ > 0)
    SetLayerSize(picture_width_, picture_height_);
  else
    SetLayerSize(width(), height());
  zwlr_layer_surface_v1_set_margin(layer_, rect_.top, 0, 0, rect_.left);
  wl_surface_commit(surface_);
  // The first picture may be attached only after the first configure.
  for (int tries = 0; tries < 8 && !configured_ && !closed_; ++tries)
    if (wl_display_roundtrip(display) < 0) break;
  Submit();
}

void WaylandWindow::Rehome(wl_display* display) {
  if (owner_ != nullptr || layer_ == nullptr) return;
  bool was_shown = shown_;
  Show(false, display);
  zwlr_layer_surface_v1_destroy(layer_);
  layer_ = nullptr;
  closed_ = false;
  close_posted_ = false;
  if (was_shown) Show(true, display);
}

void WaylandWindow::Move(const RECT& rect) {
  rect_ = AtLeastOnePixel(rect);
  if (owner_ != nullptr) {
    RepositionBelow();
    return;
  }
  if (layer_ == nullptr) return;
  zwlr_layer_surface_v1_set_margin(layer_, rect_.top, 0, 0, rect_.left);
}

void WaylandWindow::SetLayerSize(int width, int height) {
  if (width == layer_width_ && height == layer_height_) return;
  layer_width_ = width;
  layer_height_ = height;
  zwlr_layer_surface_v1_set_size(layer_, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

void WaylandWindow::RepositionBelow() {
  if (subsurface_ == nullptr) return;
  wl_subsurface_set_position(subsurface_, rect_.left - owner_->rect_.left, rect_.top - owner_->rect_.top);
}

void WaylandWindow::CommitPlacement() {
  WaylandWindow* target = owner_ != nullptr ? owner_ : this;
  if (target->owner_ == nullptr && (target->layer_ == nullptr || !target->configured_)) return;
  wl_surface_commit(target->surface_);
}

// wl_shm's ARGB8888 is premultiplied, in this machine's 32-bit words: the
// layout the blended X11 window has too.
void WaylandWindow::Present(const PushedPicture& picture) {
  picture_width_ = std::max(picture.width, 0);
  picture_height_ = std::max(picture.height, 0);
  int scale = std::max(context_.scale, 1);
  PictureKey key = KeyOf(picture, Look::kBlended, scale);
  current_ = recent_.Find(key, picture.pixels);
  if (current_ == nullptr) {
    Kept kept;
    kept.buffer_scale = scale;
    // The input region is in the surface's units: the card's pixels.
    if (!click_through_) {
      WindowPixels in_card_pixels = ToWindowPixels(picture, Look::kBlended, ChannelMasks{});
      kept.input = KeptRegion(in_card_pixels.alpha.data(), picture_width_, picture_height_, 1);
    }
    size_t kept_bytes = kept.input.size() * sizeof(ShapeRect) +
                        static_cast<size_t>(picture_width_) * picture_height_ * 4 * scale * scale;
    std::vector<Kept> pushed_out;
    current_ = &recent_.Show(key, picture.pixels, PictureBytes(picture), std::move(kept), kept_bytes, pushed_out);
    LetGo(std::move(pushed_out));
  }
  if (!click_through_) SetInputRegion(current_->kept.input);
  Submit();
}

bool WaylandWindow::FillBuffer(Pictures::Entry& entry) {
  const PictureKey& key = entry.key;
  PushedPicture picture{key.width, key.height, entry.pixels.data(), key.constant_alpha};
  ScaledPicture scaled;
  if (entry.kept.buffer_scale != 1) {
    scaled = ScalePicture(picture, DesktopScale{static_cast<double>(entry.kept.buffer_scale)});
    picture = PushedPicture{scaled.width, scaled.height, scaled.pixels.data(), key.constant_alpha};
  }
  std::unique_ptr<ShmBuffer> buffer = spares_.Take(picture.width, picture.height);
  if (buffer == nullptr) buffer = ShmBuffer::Make(context_.shm, picture.width, picture.height);
  if (buffer == nullptr) return false;
  std::vector<uint8_t> alpha(static_cast<size_t>(picture.width) * picture.height);
  ToWindowPixels(picture, Look::kBlended, ChannelMasks{}, buffer->pixels(), alpha.data());
  entry.kept.buffer = std::move(buffer);
  return true;
}

void WaylandWindow::LetGo(std::vector<Kept> kept) {
  for (Kept& each : kept) spares_.GiveBack(std::move(each.buffer));
}

// The kept pictures were made for the old scale: the current one is made
// again from its pushed bytes and the others are let go.
void WaylandWindow::Rescale() {
  if (current_ == nullptr || current_->kept.buffer_scale == std::max(context_.scale, 1)) return;
  std::vector<uint8_t> bytes = current_->pixels;
  PushedPicture picture{current_->key.width, current_->key.height, bytes.data(), current_->key.constant_alpha};
  current_ = nullptr;
  LetGo(recent_.Clear());
  Present(picture);
}

void WaylandWindow::SetInputRegion(const std::vector<ShapeRect>& region) {
  if (input_set_ && region == input_) return;
  wl_region* input = wl_compositor_create_region(context_.compositor);
  for (const ShapeRect& r : region) wl_region_add(input, r.x, r.y, r.width, r.height);
  wl_surface_set_input_region(surface_, input);
  wl_region_destroy(input);
  input_ = region;
  input_set_ = true;
}

bool WaylandWindow::CanShow() const {
  if (!shown_ || closed_) return false;
  return owner_ != nullptr || (layer_ != nullptr && configured_);
}

void WaylandWindow::SubmitPending() {
  if (pending_) Submit();
}

void WaylandWindow::Submit() {
  pending_ = false;
  if (!CanShow()) return;
  if (current_ == nullptr || picture_width_ == 0 || picture_height_ == 0) {
    wl_surface_attach(surface_, nullptr, 0, 0);
    wl_surface_commit(surface_);
    return;
  }
  if (current_->kept.buffer == nullptr && !FillBuffer(*current_)) {
    pending_ = true;
    return;
  }
  ShmBuffer* buffer = current_->kept.buffer.get();
  // The surface is as large as the picture it shows, in the card's pixels.
  if (layer_ != nullptr) SetLayerSize(picture_width_, picture_height_);
  wl_surface_set_buffer_scale(surface_, current_->kept.buffer_scale);
  // A kept buffer is never written again, so attaching it while the
  // compositor still holds it from an earlier commit is safe.
  wl_surface_attach(surface_, buffer->buffer(), 0, 0);
  wl_surface_damage_buffer(surface_, 0, 0, buffer->width(), buffer->height());
  wl_surface_commit(surface_);
  buffer->MarkAttached();
}

}  // namespace belvo::wayland
