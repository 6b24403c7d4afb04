// The byte sink over the platform's output stream that CMyBook's writing
// members hand to image/ and dump/. Private to book/.
#ifndef MYBOOK_BOOK_FILE_SINK_H_
#define MYBOOK_BOOK_FILE_SINK_H_

#include <cstddef>

#include "image/byte_sink.h"
#include "platform/output_stream.h"

namespace mybook {

// REQUIRES: `stream` outlives the sink. A failed write is the stream's to
// report.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(OutputStream* stream) : stream_(stream) {}
  void Put(const unsigned char* bytes, std::size_t n) override {
    stream_->Write(bytes, n);
  }

 private:
  OutputStream* stream_;
};

}  // namespace mybook

#endif  // MYBOOK_BOOK_FILE_SINK_H_
