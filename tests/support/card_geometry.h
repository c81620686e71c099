// The card's sizes, places and times as every tier checks them: the sizes of
// its pictures, where its windows stand in a work area, the periods of its
// timers, and how much longer than those a test on a real desktop waits.
#pragma once

#include <chrono>

namespace belvo::testing {

// A rectangle in the card's pixels; As<Rect>() gives it as a tier's own type.
struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

template <typename Rect>
constexpr Rect As(const Box& box) {
  return Rect{box.x, box.y, box.width, box.height};
}

// The middle of a window: where a person clicks it.
constexpr int MiddleX(const Box& box) { return box.x + box.width / 2; }
constexpr int MiddleY(const Box& box) { return box.y + box.height / 2; }

// The pictures: each of the heart's two frames, the bubble, the photo.
inline constexpr int kHeartWidth = 223;
inline constexpr int kHeartHeight = 200;
inline constexpr int kBubbleWidth = 365;
inline constexpr int kBubbleHeight = 362;
inline constexpr int kPhotoWidth = 500;
inline constexpr int kPhotoHeight = 436;

// The grown bubble stands 260 px left of the centre, its bottom 150 px above
// the work area's bottom, so its trail starts just left of the resting heart.
inline constexpr int kBubbleLeftOfCentre = 260;
inline constexpr int kBubbleAboveBottom = 150;

// Where the windows stand in a work area `width` wide and `height` high
// whose bottom edge is at `bottom`. The card centres its windows in a
// rectangle of the work area's size at the screen's top left, whatever the
// work area's origin: the heart comes up in its middle and rests on the work
// area's bottom edge. The photo pops up centred over the grown bubble.
constexpr Box StartingHeart(int width, int height) {
  return {(width - kHeartWidth) / 2, (height - kHeartHeight) / 2, kHeartWidth, kHeartHeight};
}
constexpr Box RestingHeart(int width, int bottom) {
  return {(width - kHeartWidth) / 2, bottom - kHeartHeight, kHeartWidth, kHeartHeight};
}
constexpr Box GrownBubble(int width, int bottom) {
  return {(width - kBubbleWidth) / 2 - kBubbleLeftOfCentre, bottom - kBubbleHeight - kBubbleAboveBottom, kBubbleWidth,
          kBubbleHeight};
}
constexpr Box PoppedUpPhoto(const Box& bubble) {
  return {bubble.x + (bubble.width - kPhotoWidth) / 2, bubble.y + (bubble.height - kPhotoHeight) / 2, kPhotoWidth,
          kPhotoHeight};
}

// The screen of the desktop tiers (Xvfb, sway, Wine) and of the headless
// tests that ask for one like it; without a panel the work area is all of it.
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;
inline constexpr Box kStartingHeart = StartingHeart(kScreenWidth, kScreenHeight);  // 528, 412
inline constexpr Box kRestingHeart = RestingHeart(kScreenWidth, kScreenHeight);    // 528, 824
inline constexpr Box kGrownBubble = GrownBubble(kScreenWidth, kScreenHeight);      // 197, 512
inline constexpr Box kPoppedUpPhoto = PoppedUpPhoto(kGrownBubble);                 // 130, 475

// The card's timers.
using std::chrono::milliseconds;
inline constexpr milliseconds kDropWait{2000};     // from showing, or a lower work area, to the drop
inline constexpr milliseconds kBubbleGrowth{380};  // from a click to the grown bubble: 100 ms, then 4 steps of 70
inline constexpr milliseconds kFarewell{5000};     // from the right click to the card's end

// How long a test on a real desktop gives the card beyond its timers: for
// the bubble to show after a click, and for the card to end once its
// farewell is over. A sanitized build draws more slowly and checks its whole
// heap for leaks on the way out.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr milliseconds kBubbleShowsWithin{1500};
inline constexpr milliseconds kEndsWithin{2500};
#else
inline constexpr milliseconds kBubbleShowsWithin{500};
inline constexpr milliseconds kEndsWithin{500};
#endif

}  // namespace belvo::testing
