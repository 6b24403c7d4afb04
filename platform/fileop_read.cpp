// libfileop's read loop, the same on every platform: the platform's reads,
// repeated until the count or the end of the file.
#include "platform/fileop_native.h"

namespace mybook::fileop {

long Read(void* file, void* buffer, long count) {
  if (!file || !buffer || count < 0) return -1;
  char* out = static_cast<char*>(buffer);
  long done = 0;
  while (done < count) {
    const long got = ReadSome(file, out + done, count - done);
    if (got < 0) return done > 0 ? done : -1;
    if (got == 0) break;  // end of file
    done += got;
  }
  return done;
}

}  // namespace mybook::fileop
