/*
 * Counts heap calls per thread by replacing the allocation functions themselves, at the malloc
 * level in plain builds and at operator new and delete under the address or thread sanitizer. A
 * replacement notes the request or release in thread-local counters and then passes the work on to
 * the real allocator. The counters move only while the thread's arming depth is above zero,
 * whereas the refusal limits, used in the malloc build, apply whether or not the thread is armed.
 */
#include "support/AllocationGuard.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLEXIMA_GUARD_OPERATOR_NEW 1
#else
#define PLEXIMA_GUARD_OPERATOR_NEW 0
#endif

namespace {

// Initial-exec TLS: reachable from inside malloc without allocating.
__attribute__((tls_model("initial-exec"))) thread_local int t_armed = 0;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t t_allocations = 0;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t t_releases = 0;
// Lower limit of the refused sizes; 0 switches refusal off altogether.
__attribute__((tls_model("initial-exec"))) thread_local std::size_t t_failFrom = 0;
// Exclusive upper limit of the refused sizes; 0 means there is none.
__attribute__((tls_model("initial-exec"))) thread_local std::size_t t_failBelow = 0;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t t_largest = 0;

// A request this thread has been told to refuse.
inline bool refused(std::size_t bytes)
{
  // With limits 1000 and 2000, requests of 1000 and 1999 bytes are refused while 999 and 2000
  // pass.
  return t_failFrom != 0 && bytes >= t_failFrom && (t_failBelow == 0 || bytes < t_failBelow);
}

inline void note(std::size_t bytes = 0) {
  // Arming is a depth, not a flag, so an inner disarm leaves an outer arm counting.
  if (t_armed > 0) {
    ++t_allocations;
    if (bytes > t_largest) t_largest = bytes;
  }
}
// Releasing nothing touches no heap state.
inline void noteRelease(const void* p) {
  if (t_armed > 0 && p != nullptr) ++t_releases;
}

}  // namespace

namespace alloc_guard {

void arm() { ++t_armed; }
void disarm() {
  // A surplus disarm is ignored; a negative depth would swallow the next arm and leave its calls
  // uncounted.
  if (t_armed > 0) --t_armed;
}
std::size_t count() { return t_allocations + t_releases; }
std::size_t allocations() { return t_allocations; }
std::size_t releases() { return t_releases; }
// Clears the counts only: the arming depth and the refusal limits stay as they are.
void reset() {
  t_allocations = 0;
  t_releases = 0;
  t_largest = 0;
}
bool countsMalloc() { return !PLEXIMA_GUARD_OPERATOR_NEW; }
void failFrom(std::size_t bytes, std::size_t below)
{
  t_failFrom = bytes;
  t_failBelow = below;
}
std::size_t largestRequest() { return t_largest; }

}  // namespace alloc_guard

#if !PLEXIMA_GUARD_OPERATOR_NEW

// The C library's own entry points; the replacements below count and forward to them.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
  // Noted before the refusal check, so a refused request still shows in the count and in the
  // largest size.
  note(n);
  if (refused(n)) return nullptr;
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  // When n times size would overflow, the division test catches it and SIZE_MAX is noted, not the
  // small wrapped product.
  note(size != 0 && n > SIZE_MAX / size ? SIZE_MAX : n * size);
  if (size != 0 && refused(n * size)) return nullptr;
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  // A resize counts as one allocation and no release, even when the block moves.
  note(n);
  return __libc_realloc(p, n);
}
void free(void* p) {
  noteRelease(p);
  __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t n) {
  note(n);
  if (refused(n)) return nullptr;
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
  note(n);
  if (refused(n)) return nullptr;
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  note(n);
  // The alignment must be a power of two no smaller than a pointer: 24 fails because 24 & 23 is
  // 16, while 32 & 31 is 0. On either error the caller's pointer is left unwritten.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(alignment, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}

#else

// Sanitizer runtimes own malloc; count the C++ allocation functions instead.
void* operator new(std::size_t n) {
  note(n);
  // malloc may return null for zero bytes, which would be mistaken for running out of memory, so
  // at least one byte is requested.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwards without noting, so that an array allocation counts once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  note(n);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  note(n);
  return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) {
  note(n);
  const std::size_t al = static_cast<std::size_t>(a);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc requires in standard
  // C: 100 bytes at alignment 64 become (100 + 63) / 64 * 64 = 128.
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// The aligned nothrow forms too: the runtime's own would hand out blocks that the replaced
// aligned deletes below give back to free, which the sanitizer reports as a mismatch.
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  note(n);
  const std::size_t al = static_cast<std::size_t>(a);
  return std::aligned_alloc(al, (n + al - 1) / al * al);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept {
  return operator new(n, a, t);
}
// The other delete forms end here, so each release is noted once. Plain and aligned blocks alike
// come from the C allocator, which is why free suits both.
void operator delete(void* p) noexcept {
  noteRelease(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { operator delete(p); }

#endif
