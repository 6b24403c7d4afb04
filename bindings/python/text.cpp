// UTF-16 to str through Python's own codec ("surrogatepass"), and the
// checks of the path and password arguments.
#include "bindings/python/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "content/image_strings.h"

namespace mybook::python {

namespace {

// Both callers pass an even byte count, so no code unit is cut in half. A valid surrogate pair
// becomes one character, a lone surrogate stays as it is, and a leading U+FEFF is kept as text.
py::str DecodeLe(const char* bytes, std::size_t n) {
  int order = -1;  // little-endian, no byte-order mark read
  PyObject* s = PyUnicode_DecodeUTF16(bytes, static_cast<Py_ssize_t>(n),
                                      "surrogatepass", &order);
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

}  // namespace

py::str ImageText(const unsigned char* image, std::uint32_t length,
                  std::uint32_t offset) {
  const content::ImageStringBytes s = content::FindImageString(image, length, offset);
  if (s.size % 2 == 0) return DecodeLe(reinterpret_cast<const char*>(s.data), s.size);
  // A last odd byte, the image's end: the low byte of a final unit.
  std::string bytes(reinterpret_cast<const char*>(s.data), s.size);
  // For example, the five bytes 41 00 42 00 43 gain a 00 and decode as "ABC".
  bytes.push_back('\0');
  return DecodeLe(bytes.data(), bytes.size());
}

py::str UnitsText(const MyBookChar* units, std::size_t n) {
  std::string bytes(2 * n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    // Shifts and masks put the low byte first whatever the machine's byte order, as DecodeLe
    // expects: 0x4E2D becomes 2D 4E.
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return DecodeLe(bytes.data(), bytes.size());
}

std::u16string TextUnits(const py::handle& text) {
  if (!PyUnicode_Check(text.ptr())) throw py::type_error("a str is expected");
  // This codec writes no byte-order mark. A character above U+FFFF takes two units, so the result
  // can be longer than the str.
  PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-16-le", "surrogatepass");
  if (!bytes) throw py::error_already_set();
  // Owns the new reference, which keeps `data` valid through the loop and frees the bytes on
  // return.
  const py::bytes owned = py::reinterpret_steal<py::bytes>(bytes);
  const char* data = PyBytes_AS_STRING(bytes);
  const std::size_t n = static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)) / 2;
  std::u16string units(n, u'\0');
  for (std::size_t i = 0; i < n; ++i) {
    // Without the unsigned casts, a byte of 0x80 or more would sign-extend where char is signed
    // and spoil the upper bits.
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) |
                                     static_cast<unsigned char>(data[2 * i + 1]) << 8);
  }
  return units;
}

BookPath ToBookPath(const py::handle& path) {
  BookPath p;
  const py::module_ os = py::module_::import("os");
  py::object raw;
  try {
    p.shown = os.attr("fspath")(path);
    raw = os.attr("fsencode")(p.shown);
  } catch (py::error_already_set& e) {
    // Other errors, such as one raised by the object's own __fspath__, pass through unchanged.
    if (e.matches(PyExc_TypeError)) {
      throw py::type_error("a path is str, bytes or os.PathLike, not " +
                           std::string(Py_TYPE(path.ptr())->tp_name));
    }
    throw;
  }
  p.native = raw.cast<std::string>();
  if (p.native.find('\0') != std::string::npos) {
    throw py::value_error("embedded null byte in the path");
  }
  if (p.native.empty()) ThrowOsError(ENOENT, p.shown);  // as open("") does
  PyObject* decoded = PyUnicode_DecodeUTF8(p.native.data(),
                                           static_cast<Py_ssize_t>(p.native.size()),
                                           "strict");
  if (!decoded) {
    // Drops the decoder's error, so that the ValueError alone is raised.
    PyErr_Clear();
    throw py::value_error("the path is not valid UTF-8, and the library names files in UTF-16");
  }
  // Taken before the replacement below, so `units` keeps the caller's backslashes while `native`
  // has slashes.
  p.units = TextUnits(py::reinterpret_steal<py::str>(decoded));
  // The library takes a backslash as a separator; so does every check here.
  std::replace(p.native.begin(), p.native.end(), '\\', '/');
  return p;
}

std::string ToPassword(const py::handle& password) {
  std::string bytes;
  if (PyUnicode_Check(password.ptr())) {
    Py_ssize_t n = 0;
    // The buffer belongs to the str object, so it is copied and not freed. The explicit length
    // lets the NUL check below see past a NUL.
    const char* utf8 = PyUnicode_AsUTF8AndSize(password.ptr(), &n);
    if (!utf8) throw py::error_already_set();  // a lone surrogate
    bytes.assign(utf8, static_cast<std::size_t>(n));
  } else if (PyBytes_Check(password.ptr())) {
    bytes = password.cast<std::string>();
  } else {
    throw py::type_error("a password is str or bytes, not " +
                         std::string(Py_TYPE(password.ptr())->tp_name));
  }
  if (bytes.find('\0') != std::string::npos) {
    throw py::value_error("a password holds no NUL character");
  }
  return bytes;
}

void ThrowOsError(int error, const py::object& path) {
  if (error == 0) error = EIO;
  // The call below reads errno to pick the subclass: ENOENT gives FileNotFoundError.
  errno = error;
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path.ptr());
  throw py::error_already_set();
}

void ThrowBookError(const std::string& message) {
  // If the import or the lookup fails, that error is thrown instead.
  const py::object cls = py::module_::import("mybook").attr("BookError");
  PyErr_SetObject(cls.ptr(), cls(message).ptr());
  throw py::error_already_set();
}

}  // namespace mybook::python
