// A platform header that shows its descriptor.
#include <unistd.h>
class Stream {
  int fd_;
};
