#pragma once
// Preconditions of the hot code, checked in debug builds only.
//
// QUENTRA_EXPECT(cond) states what a sampler or a flight relies on (a
// positive attenuation, a uniform number in [0, 1), a cosine within [-1, 1],
// ...). Without NDEBUG (the Debug and sanitizer builds) a false condition
// prints the condition and where it failed and aborts; with NDEBUG (Release)
// the condition is not evaluated and costs nothing, so it must have no side
// effect that the program needs.
//
// QUENTRA_EXPECT_EQ(a, b), _NE, _LT, _LE, _GT and _GE compare two numbers
// (or pointers) the same way and print both operands too:
// "file:line: precondition failed: a == b (3 vs 4)". Each operand is
// evaluated once.
//
// These are for the program's own faults; a fault of what a user gave is an
// InputError (numerics/input_error.h), checked in every build.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace quentra::detail {

[[noreturn]] inline void ExpectFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: precondition failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

// An operand as text, as exactly as it reads back: a floating value in 17
// significant digits, a whole number in full, a pointer as its address.
template <class T>
void ExpectOperandText(char (&text)[32], const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    std::snprintf(text, sizeof text, "%s", value ? "true" : "false");
  } else if constexpr (std::is_floating_point_v<T>) {
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
  } else if constexpr (std::is_enum_v<T> || (std::is_integral_v<T> && std::is_signed_v<T>)) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  } else if constexpr (std::is_integral_v<T>) {
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  } else if constexpr (std::is_pointer_v<T>) {
    std::snprintf(text, sizeof text, "%p", static_cast<const void*>(value));
  } else {
    std::snprintf(text, sizeof text, "?");
  }
}

// The line a failed comparison prints, without its newline; kept apart from
// the abort so that a release-build test can read it.
template <class A, class B>
int ExpectComparisonLine(char* line, std::size_t size, const char* comparison, const A& a, const B& b, const char* file,
                         int number) {
  char left[32], right[32];
  ExpectOperandText(left, a);
  ExpectOperandText(right, b);
  return std::snprintf(line, size, "%s:%d: precondition failed: %s (%s vs %s)", file, number, comparison, left, right);
}

template <class A, class B>
[[noreturn]] void ExpectComparisonFailed(const char* comparison, const A& a, const B& b, const char* file, int number) {
  char line[512];
  ExpectComparisonLine(line, sizeof line, comparison, a, b, file, number);
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace quentra::detail

#ifdef NDEBUG
// sizeof keeps the names in the condition "used" without evaluating them.
#define QUENTRA_EXPECT(cond) static_cast<void>(sizeof((cond) ? 1 : 0))
#define QUENTRA_EXPECT_OP_(a, op, b) static_cast<void>(sizeof(((a)op(b)) ? 1 : 0))
#else
#define QUENTRA_EXPECT(cond) \
  ((cond) ? static_cast<void>(0) : ::quentra::detail::ExpectFailed(#cond, __FILE__, __LINE__))
// The lambda evaluates each operand once and compares them as written.
#define QUENTRA_EXPECT_OP_(a, op, b)                                                                               \
  [&](const auto& quentraLeft, const auto& quentraRight) {                                                         \
    if (!(quentraLeft op quentraRight))                                                                            \
      ::quentra::detail::ExpectComparisonFailed(#a " " #op " " #b, quentraLeft, quentraRight, __FILE__, __LINE__); \
  }((a), (b))
#endif

#define QUENTRA_EXPECT_EQ(a, b) QUENTRA_EXPECT_OP_(a, ==, b)
#define QUENTRA_EXPECT_NE(a, b) QUENTRA_EXPECT_OP_(a, !=, b)
#define QUENTRA_EXPECT_LT(a, b) QUENTRA_EXPECT_OP_(a, <, b)
#define QUENTRA_EXPECT_LE(a, b) QUENTRA_EXPECT_OP_(a, <=, b)
#define QUENTRA_EXPECT_GT(a, b) QUENTRA_EXPECT_OP_(a, >, b)
#define QUENTRA_EXPECT_GE(a, b) QUENTRA_EXPECT_OP_(a, >=, b)
