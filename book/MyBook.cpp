// CMyBook: construction, copy, Load, Unload and the accessors.
//
// Each buffer is allocated with kGuardBytes beyond the file size, and the
// kGuardBytes behind the image are kept zero, so that a string starting
// anywhere inside the image, at an even or an odd offset, ends inside the
// allocation. Buffers start on a page boundary (platform/large_buffer.h):
// the kernel's copy into a buffer that does not runs several times slower.
//
// The image may be a decrypted one, so none of it survives its buffer being
// released or taking another file (the raw buffer holds ciphertext, or
// nothing written). Nothing records where an image came from, so every
// image is treated so. A plain file is read straight into the image's
// buffer: the read overwrites the old image over the new file's size, only
// the rest of it is wiped beforehand, and a read that falls short zeroes
// the whole size. Plaintext lives in the image and, copied from it, in the
// tree's titles (wiped at destruction, Unload and in the parser), in the
// output stream's buffer while BinToFile or Dump writes (wiped when the
// stream goes) and in the report's buffer while Dump formats (wiped when
// the report goes). The tree's numbers, offsets and roles are not wiped; a
// copy of the tree that the host makes is the host's.
#include "book/MyBook.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "crypto/wipe.h"
#include "document/open_steps.h"
#include "image/book_parser.h"
#include "image/image_layout.h"
#include "image/tree_wipe.h"
#include "platform/fileop.h"
#include "platform/large_buffer.h"

namespace {

constexpr MyBookULong kGuardBytes = 4;

const MyBookChar kEmptyString[1] = {0};

std::size_t AllocationSize(MyBookULong size) {
  return static_cast<std::size_t>(size) + kGuardBytes;
}

void ZeroGuard(unsigned char* image, MyBookULong image_len) {
  std::memset(image + image_len, 0, kGuardBytes);
}

// Wipes the image and releases both buffers, leaving no buffer and both
// lengths 0.
void ReleaseBuffers(unsigned char*& data, unsigned char*& file_buf,
                    MyBookULong& data_len, MyBookULong& buf_size) {
  mybook::Wipe(data, data_len);
  mybook::DeleteBuffer(data);
  mybook::DeleteBuffer(file_buf);
  data = file_buf = nullptr;
  data_len = buf_size = 0;
}

// Wipes the image held from byte `keep` on, and makes sure both buffers
// hold at least `size` bytes, replacing them (and wiping the whole image)
// by buffers of exactly `size` only when `size` exceeds the last file's
// size. Returns false, with both buffers released and both lengths 0, when
// a buffer is missing afterwards.
// REQUIRES: the caller overwrites the first `keep` bytes of the image
// buffer, or zeroes them, before anything else can see them.
bool ObtainBuffers(MyBookULong size, MyBookULong keep, unsigned char*& data,
                   unsigned char*& file_buf, MyBookULong& data_len,
                   MyBookULong& buf_size) {
  if (size > buf_size) {
    ReleaseBuffers(data, file_buf, data_len, buf_size);
    data = mybook::NewBuffer(AllocationSize(size), std::nothrow);
    if (data) file_buf = mybook::NewBuffer(AllocationSize(size), std::nothrow);
  }
  if (!data || !file_buf) {
    ReleaseBuffers(data, file_buf, data_len, buf_size);
    return false;
  }
  if (data_len > keep) mybook::Wipe(data + keep, data_len - keep);
  data_len = 0;
  buf_size = size;
  return true;
}

// A copy of the first `image_len` bytes of `image` in a buffer for a
// `buf_size`-byte file, with its guard kept zero.
unsigned char* CopyImage(const unsigned char* image, MyBookULong image_len,
                         MyBookULong buf_size) {
  unsigned char* copy = mybook::NewBuffer(AllocationSize(buf_size));
  std::memcpy(copy, image, image_len);
  ZeroGuard(copy, image_len);
  return copy;
}

}  // namespace

CMyBook::CMyBook()
    : m_pData(nullptr), m_pFileBuf(nullptr), m_dataLen(0), m_bufSize(0) {}

CMyBook::CMyBook(const CMyBook& other)
    : m_bookInfo(other.m_bookInfo),
      m_pData(nullptr),
      m_pFileBuf(nullptr),
      m_dataLen(0),
      m_bufSize(0) {
  if (!other.m_pData) return;
  mybook::BufferPtr data(CopyImage(other.m_pData, other.m_dataLen, other.m_bufSize));
  // Only Load reads the raw buffer, and it overwrites what it reads, so the
  // copy needs room but not content.
  m_pFileBuf = mybook::NewBuffer(AllocationSize(other.m_bufSize));
  m_pData = data.release();
  m_dataLen = other.m_dataLen;
  m_bufSize = other.m_bufSize;
}

CMyBook::~CMyBook() {
  mybook::WipeTitles(m_bookInfo);
  ReleaseBuffers(m_pData, m_pFileBuf, m_dataLen, m_bufSize);
}

CMyBook& CMyBook::operator=(const CMyBook& other) {
  if (this == &other) return *this;
  // Everything that can fail happens in the copy; the swap cannot, and the
  // copy's destructor then releases what this object held.
  CMyBook copy(other);
  std::swap(m_bookInfo, copy.m_bookInfo);
  std::swap(m_pData, copy.m_pData);
  std::swap(m_pFileBuf, copy.m_pFileBuf);
  std::swap(m_dataLen, copy.m_dataLen);
  std::swap(m_bufSize, copy.m_bufSize);
  return *this;
}

int CMyBook::Load(const MyBookChar* path, int encrypted,
                  const unsigned char* password) {
  if (encrypted && !password) return 0;

  void* file = _FileOp_CreateFileForRead(path);
  if (!file) return 0;

  MyBookULong size_high = 0;  // the kernel's DWORD on Windows
  const MyBookULong size = GetFileSize(file, &size_high);
  if (size == mybook::kInvalidFileSize || size_high != 0 ||
      size > mybook::kMaxBookFileSize ||
      !ObtainBuffers(size, encrypted ? 0 : size, m_pData, m_pFileBuf,
                     m_dataLen, m_bufSize)) {
    _FileOp_CloseFile(file);
    return 0;
  }

  // A plain file's bytes are the image.
  unsigned char* const raw = encrypted ? m_pFileBuf : m_pData;
  const long got = _FileOp_ReadFile(file, raw, static_cast<long>(size));
  _FileOp_CloseFile(file);
  m_dataLen = got < 0 ? 0 : static_cast<MyBookULong>(std::min<long>(got, size));
  if (got != static_cast<long>(size)) {
    std::memset(m_pData, 0, AllocationSize(size));
    return 0;
  }

  if (encrypted) {
    std::uint32_t plain = 0;
    const bool decrypted =
        mybook::DecryptBookFile(m_pFileBuf, size, password, m_pData, &plain).ok();
    m_dataLen = plain;
    if (!decrypted) return 0;
  }
  ZeroGuard(m_pData, m_dataLen);

  return InitBookStructFromMemory(m_pData, m_dataLen, &m_bookInfo);
}

// Every field of a new header is zero and a new list is empty, so taking a
// new header empties the tree and zeroes every field there is. The lessons'
// memory goes with the old list, their titles wiped first.
void CMyBook::Unload() {
  static_assert(std::is_nothrow_move_assignable_v<tagBookInfo>,
                "Unload cannot fail");
  mybook::WipeTitles(m_bookInfo);
  m_bookInfo = tagBookInfo();
}

const tagBookInfo* CMyBook::GetBook() const { return &m_bookInfo; }

tagBookInfo* CMyBook::GetBookForFriend() { return &m_bookInfo; }

const MyBookChar* CMyBook::GetString(MyBookULong offset) const {
  if (!m_pData || offset >= m_dataLen) return kEmptyString;
  return reinterpret_cast<const MyBookChar*>(m_pData + offset);
}

unsigned char* CMyBook::GetBaseAddrForFriend(MyBookULong* length) {
  *length = m_dataLen;
  return m_pData;
}

int CMyBook::InitBookStructFromMemory(const unsigned char* image,
                                      MyBookULong length, tagBookInfo* book) {
  return mybook::ParseBookTree(image, length, book).ok() ? 1 : 0;
}

int CMyBook::InputSentenceBinary(const unsigned char* record,
                                 tagSentenceBinary* sentence) {
  return static_cast<int>(mybook::DecodeSentence(record, sentence));
}
