// Where the library's writers put their bytes: the book file and the text
// report are formatted into a ByteSink, so that they know nothing of files.
// book/ hands them one over the platform's output stream; tests hand them
// one over memory.
#ifndef MYBOOK_IMAGE_BYTE_SINK_H_
#define MYBOOK_IMAGE_BYTE_SINK_H_

#include <cstddef>

namespace mybook {

class ByteSink {
 public:
  // Appends `n` bytes. A sink that fails remembers it and reports it to its
  // owner; the writers never ask.
  virtual void Put(const unsigned char* bytes, std::size_t n) = 0;

 protected:
  ~ByteSink() = default;
};

}  // namespace mybook

#endif  // MYBOOK_IMAGE_BYTE_SINK_H_
