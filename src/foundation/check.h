// check.h: VELLIX_ASSERT, the debug-only check of an invariant the code relies on.
#pragma once

// Off in release builds, where it costs nothing and its condition is not
// evaluated (so a condition must have no effects). On in builds without
// NDEBUG and wherever VELLIX_ASSERTS is defined, as the fuzz builds do: there
// a broken invariant stops the process at the place it broke, with the
// condition and the source position on the standard error stream, instead
// of surfacing later as a wrong tree or a sanitizer report far away.
#if defined(VELLIX_ASSERTS) || !defined(NDEBUG)
#define VELLIX_ASSERT(cond) \
  ((cond) ? static_cast<void>(0) : ::vellix::assertion_failed(#cond, __FILE__, __LINE__))
#else
#define VELLIX_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#endif

namespace vellix {

// Writes "[vellix] assertion failed: COND (FILE:LINE)" and aborts.
[[noreturn]] void assertion_failed(const char *cond, const char *file, int line);

}  // namespace vellix
