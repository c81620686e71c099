// How the process's memory is given back: glibc's allocator keeps what is
// freed for reuse unless told otherwise, and each thread that allocates may
// get an arena of its own that keeps its own freed memory. A card that makes
// a few big buffers now and then (a picture to present, a take of the tune)
// is better served by giving them back at once.
#pragma once

#include <cstdint>
#include <span>

namespace belvo {

// Set once at the start, before any thread: buffers of 1 MiB and more (a
// take of the tune) are mapped on their own and unmapped when freed, at a
// fixed threshold, so glibc does not raise it after the first big free and
// keep the next ones in its heap; a picture's buffers, smaller, come from the
// heap and are reused, since mapping each anew costs a fade step its page
// faults. The heap's free top is trimmed past 1 MiB, and the threads share
// two arenas. Does nothing where the allocator is not glibc's.
void KeepMemoryShort();

// Gives every whole free page of the heap back to the kernel, wherever it
// lies (glibc's malloc_trim), not only its free top. Costs a walk over the
// free blocks, and the pages' faults when they are used again. Does nothing
// where the allocator is not glibc's.
void GiveBackFreeHeap();

// Lets the kernel drop the pages of read-only data mapped from the program's
// file (whole pages inside `bytes`): they are read back from the file should
// they be touched again. For data used once, like a take's packed stream
// after it is decoded.
void DropReadOnlyPages(std::span<const uint8_t> bytes);

// Gives the whole pages inside `bytes`, the process's own memory, back to
// the kernel: should they be touched again they read as zeros. For a buffer
// read once from front to back, like a take played once, whose part behind
// its reader is let go as it goes.
void LetPagesGo(std::span<const uint8_t> bytes);

}  // namespace belvo
