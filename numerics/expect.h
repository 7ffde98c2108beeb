#pragma once
// Preconditions of the hot code, checked in debug builds only.
//
// QUENTRA_EXPECT(cond) states what a sampler or a flight relies on (a
// positive attenuation, a uniform number in [0, 1), a cosine within [-1, 1],
// ...). Without NDEBUG (the Debug and sanitizer builds) a false condition
// prints the condition and where it failed and aborts; with NDEBUG (Release)
// the condition is not evaluated and costs nothing, so it must have no side
// effect that the program needs.
#include <cstdio>
#include <cstdlib>

namespace quentra::detail {

[[noreturn]] inline void ExpectFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: precondition failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace quentra::detail

#ifdef NDEBUG
// sizeof keeps the names in the condition "used" without evaluating them.
#define QUENTRA_EXPECT(cond) static_cast<void>(sizeof((cond) ? 1 : 0))
#else
#define QUENTRA_EXPECT(cond) \
  ((cond) ? static_cast<void>(0) : ::quentra::detail::ExpectFailed(#cond, __FILE__, __LINE__))
#endif
