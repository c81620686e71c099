// Gives the heap's freed picture memory back to the kernel. Each present
// frees buffers a little under the allocator's own-mapping threshold (a
// copy of the source, a converted step of a fade or a bubble); they stay
// resident in the middle of the heap, where later pictures may not fit, and
// the peak of each click builds on what the clicks before it left. Trimming
// between the steps of a fade would make each step fault its pages in anew,
// so the trim waits until the pictures have stood still for a while: after
// a fade, a bubble's growth or a beat of the heart. And since each trim
// costs the next click its pages' faults anew, it comes at most once every
// kTrimEveryMs: enough to keep what the clicks leave from piling up.
#pragma once

namespace belvo::user32 {

// Asks for a trim at the card's first idle moment once no picture has been
// presented for kStillForMs and kTrimEveryMs have passed since the last
// trim; the asks meanwhile add up to one trim.
void GiveBackFreedPicturesSoon();

// Longer than the gap between two steps of any of the card's animations
// (its fade steps are 40 ms apart, its bubble's 100 ms at most).
inline constexpr int kStillForMs = 200;
inline constexpr int kTrimEveryMs = 3000;

}  // namespace belvo::user32
