// A platform header that shows its Windows handle.
#include <windows.h>
struct File {
  HANDLE handle;
};
