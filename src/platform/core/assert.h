// Programmer-error checks with a message; on in debug and CI builds (APEX_ASSERTS=1).
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(APEX_ASSERTS) && APEX_ASSERTS
// Prints the place, condition and message to stderr and aborts when a condition is false, if
// APEX_ASSERTS is nonzero. The do/while (0) wrapper makes each use one statement, so it fits an
// unbraced if/else.
#define APEX_ASSERT(cond, message)                                                     \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: assertion failed: %s: %s\n", __FILE__, __LINE__, #cond, \
                   message);                                                           \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)
#else
// sizeof does not evaluate its operand: cond must still compile, but its side effects do not
// happen.
#define APEX_ASSERT(cond, message) \
  do {                             \
    (void)sizeof(cond);            \
  } while (0)
#endif
