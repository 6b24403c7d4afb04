// The process's stdout as main gives it to the tool: a stream buffer over
// the descriptor that keeps the system's reason of a failed write, so that
// "cannot write stdout" says why, and a close whose failure is seen too.
#ifndef MYBOOK_TOOLS_BOOKTOOL_STANDARD_OUTPUT_H_
#define MYBOOK_TOOLS_BOOKTOOL_STANDARD_OUTPUT_H_

#include <streambuf>

namespace mybook::booktool {

class StdoutBuffer final : public std::streambuf {
 public:
  StdoutBuffer();
  ~StdoutBuffer() override;
  StdoutBuffer(const StdoutBuffer&) = delete;
  StdoutBuffer& operator=(const StdoutBuffer&) = delete;

  // The errno of the first failed write or close; 0 while none failed.
  int error() const { return error_; }

  // Writes what is buffered and closes the descriptor: false, with error()
  // set, when either fails. Nothing is written after.
  bool Close();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize n) override;
  int sync() override;

 private:
  bool Drain();
  bool WriteAll(const char* data, std::streamsize n);

  char block_[64 * 1024];
  int error_ = 0;
  bool closed_ = false;
};

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_STANDARD_OUTPUT_H_
