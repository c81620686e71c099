// The tests' own panel: a layer surface on one edge of the focused output,
// THICKNESS pixels across, whose exclusive zone keeps other surfaces off
// it, in the panels' dark grey. It runs until it is ended.
//   wayland_panel top|bottom|left|right THICKNESS
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace {

// The top byte is alpha, 0xFF, so the panel is opaque and a screenshot reads 0x20, 0x20, 0x20, the
// colour StartPanel polls for.
constexpr uint32_t kColour = 0xFF202020;  // the tests' kPanelColour

// One instance in main's frame is the data pointer of both listeners: OnGlobal fills in the
// globals, the layer listener replaces the buffer and sets `closed`, which ends main's loop.
struct Panel {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  zwlr_layer_shell_v1* layer_shell = nullptr;
  wl_surface* surface = nullptr;
  wl_buffer* buffer = nullptr;
  bool closed = false;
};

// The caller owns the returned buffer; null means the shared memory could not be set up.
wl_buffer* Fill(wl_shm* shm, int width, int height) {
  // The cast comes first so that the product is computed in size_t: 1280 x 40 at 4 bytes a pixel
  // gives 204800.
  size_t bytes = static_cast<size_t>(width) * height * 4;
  int fd = memfd_create("panel", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) < 0) return nullptr;
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return nullptr;
  auto* pixels = static_cast<uint32_t*>(memory);
  for (size_t i = 0; i < bytes / 4; ++i) pixels[i] = kColour;
  // The pixels live in the memory file, so this mapping can go before the pool is made from the
  // descriptor.
  munmap(memory, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
  // The buffer keeps the pool's storage alive and the request carries its own duplicate of the
  // descriptor, so both can be let go here.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

// Runs during main's roundtrip, once for each global announced. The compositor is bound at version
// 4 because wl_surface_damage_buffer needs it.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* p = static_cast<Panel*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0)
    p->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  else if (std::strcmp(interface, wl_shm_interface.name) == 0)
    p->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
    p->layer_shell =
        static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
}

const zwlr_layer_surface_v1_listener kLayer = {
    .configure =
        [](void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
          auto* p = static_cast<Panel*>(data);
          // The protocol wants the configure acknowledged before the commit that answers it.
          zwlr_layer_surface_v1_ack_configure(layer, serial);
          if (p->buffer != nullptr) wl_buffer_destroy(p->buffer);
          p->buffer = Fill(p->shm, static_cast<int>(width), static_cast<int>(height));
          wl_surface_attach(p->surface, p->buffer, 0, 0);
          wl_surface_damage_buffer(p->surface, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
          wl_surface_commit(p->surface);
        },
    .closed = [](void* data, zwlr_layer_surface_v1*) { static_cast<Panel*>(data)->closed = true; },
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wayland_panel top|bottom|left|right THICKNESS\n");
    return 2;
  }
  std::string edge = argv[1];
  int thickness = std::atoi(argv[2]);
  uint32_t across = 0;
  uint32_t along = 0;
  // `across` is the edge the panel sits on, `along` the two edges it stretches between: "top"
  // gives TOP, and LEFT with RIGHT.
  if (edge == "top" || edge == "bottom") {
    across = edge == "top" ? ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP : ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
    along = ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
  } else if (edge == "left" || edge == "right") {
    across = edge == "left" ? ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT : ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
    along = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
  }
  // `across` still 0 means no edge name matched; atoi gives 0 for text that is no number, so that
  // is refused here too.
  if (across == 0 || thickness <= 0) {
    std::fprintf(stderr, "wayland_panel: bad edge or thickness\n");
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wayland_panel: cannot connect\n");
    return 1;
  }
  Panel p;
  static const wl_registry_listener registry_listener = {OnGlobal, [](void*, wl_registry*, uint32_t) {}};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &p);
  wl_display_roundtrip(display);
  if (p.compositor == nullptr || p.shm == nullptr || p.layer_shell == nullptr) {
    std::fprintf(stderr, "wayland_panel: the compositor lacks a global\n");
    return 1;
  }
  p.surface = wl_compositor_create_surface(p.compositor);
  zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
      p.layer_shell, p.surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_TOP, "belvo-test-panel");
  zwlr_layer_surface_v1_add_listener(layer, &kLayer, &p);
  zwlr_layer_surface_v1_set_anchor(layer, across | along);
  bool horizontal = (along & ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT) != 0;
  // A size of 0 leaves that length to the compositor, which is allowed only because both edges in
  // `along` are anchored. "top" with 40 asks for 0 x 40, and configure brings the real width.
  zwlr_layer_surface_v1_set_size(layer, horizontal ? 0 : static_cast<uint32_t>(thickness),
                                 horizontal ? static_cast<uint32_t>(thickness) : 0);
  zwlr_layer_surface_v1_set_exclusive_zone(layer, thickness);
  // This first commit carries no buffer: it asks for the configure event, and attaching a picture
  // before that is a protocol error.
  wl_surface_commit(p.surface);
  while (!p.closed && wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
