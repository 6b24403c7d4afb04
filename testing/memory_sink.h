// A byte sink that keeps everything put into it, for tests, tools and
// builders that want a writer's bytes in memory.
#ifndef MYBOOK_TESTING_MEMORY_SINK_H_
#define MYBOOK_TESTING_MEMORY_SINK_H_

#include <cstddef>
#include <vector>

#include "image/byte_sink.h"

namespace mybook {

class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(std::vector<unsigned char>* out) : out_(out) {}
  void Put(const unsigned char* bytes, std::size_t n) override {
    out_->insert(out_->end(), bytes, bytes + n);
  }

 private:
  std::vector<unsigned char>* out_;
};

}  // namespace mybook

#endif  // MYBOOK_TESTING_MEMORY_SINK_H_
