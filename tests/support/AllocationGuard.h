#pragma once
// Counts heap calls made by the current thread while armed, to prove that audio-thread calls
// neither allocate nor release memory (a release takes the allocator's locks just as an
// allocation does). Plain builds count the C library's allocation and release functions (which
// also serve operator new and delete); sanitizer builds, whose runtime owns malloc, count
// operator new and delete only.

#include <cstddef>

namespace alloc_guard {

// Starts counting heap calls of this thread (nesting is allowed).
void arm();
void disarm();
// Heap calls (allocations and releases) counted on this thread since the last reset.
std::size_t count();
// The two kinds apart.
std::size_t allocations();
std::size_t releases();
void reset();
// True when malloc-family calls are counted too, not only operator new and delete.
bool countsMalloc();
// Where malloc-family calls are counted: this thread's requests of at least bytes (and, when
// below is not 0, of fewer than below bytes) fail from now on (0 lets everything through again),
// to reach the paths taken when memory runs out.
void failFrom(std::size_t bytes, std::size_t below = 0);
// The largest single request this thread made while armed since the last reset (counted where
// allocations are counted), to show that a reader asks for no more than its input can hold.
std::size_t largestRequest();

// Counts heap calls of this thread for its lifetime.
class Scope {
 public:
  Scope() { arm(); }
  ~Scope() { disarm(); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace alloc_guard
