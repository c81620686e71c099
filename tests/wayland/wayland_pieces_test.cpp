// The Wayland display's pieces that need no compositor: the spare buffers a
// window writes its new pictures into.
#include <gtest/gtest.h>

#include <memory>

#include "display/wayland/wayland_shm_buffers.h"

namespace belvo::wayland {
namespace {

struct FakeBuffer {
  int w = 0;
  int h = 0;
  bool held = false;  // by the compositor
  int id = 0;
  int width() const { return w; }
  int height() const { return h; }
  bool busy() const { return held; }
};

std::unique_ptr<FakeBuffer> Buffer(int id, int w, int h, bool held) {
  return std::make_unique<FakeBuffer>(FakeBuffer{w, h, held, id});
}

// A buffer the compositor still reads is never handed out to be written,
// whatever its size; once released it is.
TEST(SpareBuffersTest, OnlyAReleasedBufferOfTheSizeIsHandedOut) {
  SpareBuffers<FakeBuffer> spares(4);
  auto held = Buffer(1, 10, 10, true);
  FakeBuffer* held_one = held.get();
  spares.GiveBack(std::move(held));
  spares.GiveBack(Buffer(2, 20, 10, false));
  EXPECT_EQ(spares.Take(10, 10), nullptr) << "the only one of that size is held";
  EXPECT_EQ(spares.Take(10, 20), nullptr) << "no size matches";
  held_one->held = false;  // the compositor's release
  std::unique_ptr<FakeBuffer> taken = spares.Take(10, 10);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->id, 1);
  EXPECT_EQ(spares.Take(10, 10), nullptr) << "handed out once";
  ASSERT_NE(spares.Take(20, 10), nullptr);
  EXPECT_EQ(spares.size(), 0u);
}

TEST(SpareBuffersTest, BeyondTheMostTheOldestGoes) {
  SpareBuffers<FakeBuffer> spares(2);
  spares.GiveBack(nullptr);
  EXPECT_EQ(spares.size(), 0u) << "an empty picture's missing buffer is nothing to keep";
  for (int id = 1; id <= 3; ++id) spares.GiveBack(Buffer(id, 5, 5, false));
  EXPECT_EQ(spares.size(), 2u);
  std::unique_ptr<FakeBuffer> first = spares.Take(5, 5);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id, 2) << "the first one given back went";
}

}  // namespace
}  // namespace belvo::wayland
