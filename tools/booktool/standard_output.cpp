// StdoutBuffer over the terminal files' WriteStandardOutput and
// CloseStandardOutput, the same on every platform.
#include "tools/booktool/standard_output.h"

#include <cerrno>

#include "tools/booktool/terminal.h"

namespace mybook::booktool {

StdoutBuffer::StdoutBuffer() { setp(block_, block_ + sizeof(block_)); }

StdoutBuffer::~StdoutBuffer() { Drain(); }

bool StdoutBuffer::WriteAll(const char* data, std::streamsize n) {
  // The first failure is final: later writes are refused and error_ keeps its reason.
  if (error_ != 0 || closed_) return false;
  while (n > 0) {
    // Cleared so that an older errno is not taken for this failure; a write that fails without
    // setting one is recorded as EIO.
    errno = 0;
    const long written = WriteStandardOutput(data, static_cast<std::size_t>(n));
    if (written <= 0) {
      error_ = errno != 0 ? errno : EIO;
      return false;
    }
    data += written;
    n -= written;
  }
  return true;
}

bool StdoutBuffer::Drain() {
  const std::streamsize n = pptr() - pbase();
  // Emptied before the write, so bytes that fail are dropped and not sent again by a later Drain.
  // The block itself stays intact for WriteAll.
  setp(block_, block_ + sizeof(block_));
  return n == 0 || WriteAll(block_, n);
}

StdoutBuffer::int_type StdoutBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize StdoutBuffer::xsputn(const char* data, std::streamsize n) {
  // Data that would fill the block or exceed it goes straight out, after the buffered bytes to
  // keep the order.
  if (n < epptr() - pptr()) {
    traits_type::copy(pptr(), data, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
  }
  if (!Drain() || !WriteAll(data, n)) return 0;
  return n;
}

int StdoutBuffer::sync() { return Drain() ? 0 : -1; }

bool StdoutBuffer::Close() {
  // Must come before closed_ is set, since WriteAll refuses everything afterwards.
  const bool drained = Drain();
  if (closed_) return drained && error_ == 0;
  closed_ = true;
  const int error = CloseStandardOutput();
  if (error_ == 0) error_ = error;
  return drained && error_ == 0;
}

}  // namespace mybook::booktool
