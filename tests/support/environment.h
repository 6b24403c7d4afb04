// Environment variables for tests, set and removed the same way on every
// platform.
#ifndef MYBOOK_TESTS_SUPPORT_ENVIRONMENT_H_
#define MYBOOK_TESTS_SUPPORT_ENVIRONMENT_H_

#include <stdlib.h>

namespace mybook::test {

inline void SetEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
  ::_putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}

inline void RemoveEnvironment(const char* name) {
#if defined(_WIN32)
  ::_putenv_s(name, "");  // an empty value removes the variable
#else
  ::unsetenv(name);
#endif
}

}  // namespace mybook::test

#endif  // MYBOOK_TESTS_SUPPORT_ENVIRONMENT_H_
