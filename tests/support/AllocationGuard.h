#pragma once
// Counts heap allocations made by the current thread while armed, to prove that audio-thread
// calls allocate nothing. Plain builds count the C library's allocation functions (which also
// serve operator new); sanitizer builds, whose runtime owns malloc, count operator new only.

#include <cstddef>

namespace alloc_guard {

// Starts counting allocations of this thread (nesting is allowed).
void arm();
void disarm();
// Allocations counted on this thread since the last reset.
std::size_t count();
void reset();
// True when malloc-family calls are counted too, not only operator new.
bool countsMalloc();

// Counts allocations of this thread for its lifetime.
class Scope {
 public:
  Scope() { arm(); }
  ~Scope() { disarm(); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace alloc_guard
