/// @file
/// The public interface of mybook: CMyBook, the one exported class, and
/// (through book/records.h) the book records. A host includes this header;
/// nothing else of the library is visible from outside it.
#ifndef MYBOOK_BOOK_MYBOOK_H_
#define MYBOOK_BOOK_MYBOOK_H_

#include "book/records.h"

#if defined(_WIN32)
#if defined(MYBOOK_STATIC)  // the library's objects linked into a program
#define MYBOOK_API
#elif defined(MYBOOK_BUILDING)
#define MYBOOK_API __declspec(dllexport)
#else
#define MYBOOK_API __declspec(dllimport)
#endif
#else
/// Marks CMyBook as the library's export: `__declspec(dllexport)` while the
/// DLL is built, `__declspec(dllimport)` for a Windows host, default
/// visibility elsewhere.
#define MYBOOK_API __attribute__((visibility("default")))
#endif

/// @cond INTERNAL
namespace mybook {
class ByteSink;
}
/// @endcond

/// One book: the record tree and the book image its strings point into.
///
/// The tree (GetBook) holds numbers, titles and lists; every string of a
/// sentence is an offset into the image, read in place through GetString.
/// Order of use: construct; Load; read the tree and its strings, change the
/// tree through GetBookForFriend, save it with BinToFile or report it with
/// Dump; Unload before the next Load; destroy.
///
/// **Paths** are NUL-terminated UTF-16. A backslash separates the names of a
/// path as a slash does, on every platform: Load, BinToFile, Dump and
/// MyCreateDirectoryWithFileName all take `dir\book.dat` as the file
/// `book.dat` in the directory `dir`.
///
/// **Lifetime of pointers.** A pointer from GetString or
/// GetBaseAddrForFriend stays valid until the next Load (whether it
/// succeeds or fails), the next copy-assignment into this object, or the
/// object's destruction. Unload, BinToFile and Dump keep it valid. The tree's
/// address (GetBook) never changes; pointers or references into its vectors
/// follow the usual rules of `std::vector`.
///
/// **Threads.** The library starts no threads and takes no locks. An object
/// is used by one thread at a time; separate objects share nothing and may
/// be used on separate threads at once.
///
/// **Errors.** Only Load reports failure (its 0, without a reason). Running
/// out of memory anywhere but in Load's own buffer requests throws
/// `std::bad_alloc`, which the library never catches.
class MYBOOK_API CMyBook {
 public:
  /// An empty object: no lessons, a header of zeros, no image.
  CMyBook();
  /// A deep copy: the new object holds its own tree and its own copy of the
  /// image, so either object may be destroyed first.
  /// @param other the object copied; it is not changed.
  /// @throws std::bad_alloc when memory runs out.
  CMyBook(const CMyBook& other);
  /// Releases the tree and the image. Every pointer the object handed out
  /// becomes invalid.
  virtual ~CMyBook();
  /// Replaces this object's tree and image by copies of `other`'s. Strings
  /// and base address taken from this object before become invalid; those of
  /// `other` stay valid. Assigning an object to itself changes nothing.
  /// @param other the object copied; it is not changed.
  /// @return this object.
  /// @throws std::bad_alloc when memory runs out; this object is then left
  ///         as it was.
  CMyBook& operator=(const CMyBook& other);

  /// Reads a book file into the object.
  ///
  /// The whole file is read; with `encrypted` nonzero it is decrypted with
  /// `password`, else its bytes are the image as they stand (nothing in a
  /// file tells the two kinds apart). The parser then overwrites the header
  /// fields of the tree and **appends** the lessons it reads to
  /// tagBookInfo::Lessons. Call it on an object whose tree is empty (new, or
  /// after Unload): on a loaded object the earlier lessons stay in front of
  /// the new ones, and their offsets then count into the new image.
  ///
  /// A failed Load leaves the tree as it was, but the image may already be
  /// replaced (released, or overwritten by the new file), so a tree that
  /// still held an earlier book no longer matches its image: call Unload
  /// before loading again or reading the tree's strings. A file that cannot
  /// be opened leaves the object wholly unchanged.
  ///
  /// Every pointer from GetString and GetBaseAddrForFriend taken before the
  /// call becomes invalid.
  ///
  /// @param path the book file, a NUL-terminated UTF-16 path.
  /// @param encrypted nonzero for an encrypted book file, 0 for a plain one.
  /// @param password the NUL-terminated password of an encrypted book; not
  ///        read when `encrypted` is 0. A null password with `encrypted` set
  ///        fails.
  /// @return 1 when the book was read, 0 on any failure: the file cannot be
  ///         opened or read whole, memory for it cannot be had, decryption
  ///         fails, or the records do not fit inside the image. A wrong
  ///         password yields meaningless bytes that the parser refuses.
  /// @throws std::bad_alloc when memory runs out while the tree grows; the
  ///         buffers for the file itself end in 0 instead.
  /// @pre `path` is not null.
  int Load(const MyBookChar* path, int encrypted, const unsigned char* password);

  /// Empties the tree and zeroes its header fields. The image stays held:
  /// GetString and GetBaseAddrForFriend go on answering from it, and the
  /// pointers they gave stay valid.
  void Unload();

  /// The tree for reading.
  /// @return the object's tree, at the same address for the object's whole
  ///         life; owned by the object.
  const tagBookInfo* GetBook() const;
  /// The tree for changing in place: what the host changes here is what
  /// BinToFile and Dump then see. Strings cannot be added through the tree;
  /// a StringRef may point at any string of the held image.
  /// @return the same address as GetBook; owned by the object.
  tagBookInfo* GetBookForFriend();

  /// The text of a string of the image.
  /// @param offset bytes from the image's first byte, as in StringRef::Offset.
  /// @return the NUL-terminated UTF-16LE string at `offset`, read in place and
  ///         owned by the object (see the class's lifetime rules). An offset
  ///         at or past the image's end, or no image at all, gives an empty
  ///         string. Every string ends inside the object's buffer. An odd
  ///         offset gives a pointer that is not aligned for MyBookChar: read
  ///         its units with `memcpy` where alignment matters.
  const MyBookChar* GetString(MyBookULong offset) const;

  /// The book image: the decoded bytes of the last file read.
  /// @param length receives the image's length in bytes (0 with no image).
  /// @return the image's first byte, owned by the object and valid as a
  ///         GetString pointer is; null when the object holds no image.
  /// @pre `length` is not null.
  unsigned char* GetBaseAddrForFriend(MyBookULong* length);

  /// Saves the book as a plain book file: the tree's records and the held
  /// image's strings. Creates the directories that `path` names. The object
  /// is not changed. Reports nothing. A book whose file would be longer than
  /// Load reads (2 GiB - 1 bytes) is not saved.
  ///
  /// The file is written as a new file beside the old one that then
  /// replaces it at once (the rule of every save of the library and its
  /// tool, stated here alone), so that a failed save leaves an existing file as it
  /// was and no reader sees half a book; the new file keeps the old one's
  /// permissions, owner and group, and on Linux its extended attributes and
  /// POSIX ACL, and is readable by its owner alone until it is complete.
  /// Where that cannot be done, the old file is written over in place, as a
  /// plain write would do: when its directory may not be written, when the
  /// new file's longer name would pass the system's path limit, when the new
  /// file could not be given the old one's owner or group (another user's
  /// file that may be written, in a sticky directory or not) or its extended
  /// attributes and ACL (attributes the process may not read, or that the
  /// file system refuses to the new file), and when the file has other hard
  /// links, which then see the new content. A save in place that fails
  /// leaves the file short.
  /// @param path the file to write, a NUL-terminated UTF-16 path.
  void BinToFile(const MyBookChar* path);

  /// Writes a labelled text report of the whole book to `path`, created or
  /// truncated: UTF-16LE without a byte-order mark, CR LF line ends. The
  /// object is not changed. Reports nothing; a failed write may leave the
  /// file short.
  /// @param path the file to write, a NUL-terminated UTF-16 path.
  void Dump(const MyBookChar* path);

  /// Creates every directory that `path` names in front of its last slash or
  /// backslash, outermost first. The last component is never created.
  /// Directories that exist already, or cannot be made, are passed over.
  /// @param path a NUL-terminated UTF-16 path.
  static void MyCreateDirectoryWithFileName(const MyBookChar* path);

 private:
  // Parses the `length`-byte image into `book`; 1 on success, 0 otherwise.
  int InitBookStructFromMemory(const unsigned char* image, MyBookULong length,
                               tagBookInfo* book);
  // Decodes the 66-byte sentence record at `record` and returns 66. The
  // parser decodes whole lists in place with the same decoding and does not
  // call it; it stays because it belongs to the exported class's fixed set
  // of members.
  int InputSentenceBinary(const unsigned char* record,
                          tagSentenceBinary* sentence);
  // Encodes `sentence` as its 66-byte record into `sink`.
  void OutputSentenceBinary(mybook::ByteSink* sink,
                            tagSentenceBinary* sentence);

  tagBookInfo m_bookInfo;
  unsigned char* m_pData;     // the book image (decoded bytes of the file)
  // Load's read buffer for an encrypted file, as large as m_pData: the file
  // is read into it whole and decrypted from it into m_pData. A plain file's
  // bytes are the image and are read into m_pData itself. Only Load reads
  // this one, after filling it.
  unsigned char* m_pFileBuf;
  MyBookULong m_dataLen;      // length of the image in m_pData
  MyBookULong m_bufSize;      // size of the last file read
};

#endif  // MYBOOK_BOOK_MYBOOK_H_
