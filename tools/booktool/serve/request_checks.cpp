// The checks compare bytes: header values arrive as the client sent them,
// and nothing here decodes or normalizes them beyond ASCII letter case
// where HTTP says case does not matter.
#include "tools/booktool/serve/request_checks.h"

#include <openssl/rand.h>

#include "tools/booktool/tool_error.h"

namespace mybook::booktool::serve {

namespace {

// Judges a request by its header text alone and makes the token that ties a browser to the
// session. OriginAllowed strips the scheme and hands the rest to HostAllowed, so both accept the
// same names and port. A token from MakeToken goes out through SessionCookieHeader, comes back
// through SessionCookie and is compared by TokenMatches. The functions share no mutable state.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A port as written in a URL: decimal digits without a sign or leading
// zero, equal to `port`.
bool IsPort(std::string_view text, std::uint16_t port) {
  return !text.empty() && text.size() <= 5 && text == std::to_string(port);
}

}  // namespace

std::string MakeToken() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    throw BookError("the system's random generator failed; no session token was made");
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High half first: byte 0xa7 adds "a7", so 32 bytes give 64 characters, none of which needs
    // quoting in a URL or a cookie.
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool HostAllowed(std::string_view host, std::uint16_t port) {
  // The last colon is the one before the port, as an IPv6 name has its own: "[::1]:8080" splits
  // into "[::1]" and "8080". A bare "[::1]" leaves "1]", which is no port.
  const std::size_t colon = host.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = host.substr(0, colon);
  if (!IsPort(host.substr(colon + 1), port)) return false;
  return name == "127.0.0.1" || name == "[::1]" || SameIgnoringCase(name, "localhost");
}

bool OriginAllowed(std::string_view origin, std::uint16_t port) {
  constexpr std::string_view kScheme = "http://";
  // A missing Origin arrives empty and is refused here, as is "null".
  if (origin.size() <= kScheme.size() || !SameIgnoringCase(origin.substr(0, kScheme.size()), kScheme)) {
    return false;
  }
  return HostAllowed(origin.substr(kScheme.size()), port);
}

bool IsJsonContentType(std::string_view content_type) {
  const std::size_t semicolon = content_type.find(';');
  return SameIgnoringCase(Trim(content_type.substr(0, semicolon)), "application/json");
}

std::optional<std::string> SessionCookie(std::string_view header) {
  const std::string_view name = kCookieName;
  while (!header.empty()) {
    const std::size_t end = header.find(';');
    const std::string_view pair = Trim(header.substr(0, end));
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      // The first cookie of that name wins. Only the first equals sign splits the pair, so a value
      // may contain more of them.
      return std::string(pair.substr(equals + 1));
    }
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool TokenMatches(std::string_view given, std::string_view token) {
  // An empty token matches nothing, not even an empty value.
  if (given.size() != token.size() || token.empty()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    // Differences are gathered without an early exit, so the time taken does not tell how many
    // leading characters agreed.
    differ |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return differ == 0;
}

std::string SessionCookieHeader(std::string_view token) {
  return std::string(kCookieName) + "=" + std::string(token) +
         "; Path=/; HttpOnly; SameSite=Strict";
}

BodyVerdict CheckBody(std::string_view content_length, bool has_content_length,
                      std::string_view transfer_encoding, bool has_transfer_encoding) {
  // Comes before the length, so a request carrying both headers is refused too: a chunked body
  // does not state its size up front.
  if (has_transfer_encoding && !Trim(transfer_encoding).empty()) {
    return BodyVerdict::kLengthRequired;
  }
  if (!has_content_length) return BodyVerdict::kNone;
  const std::string_view digits = Trim(content_length);
  // Nineteen digits stay below 2^64, so stoull cannot overflow and throw.
  if (digits.empty() || digits.size() > 19 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return BodyVerdict::kBadLength;
  }
  const std::uint64_t length = std::stoull(std::string(digits));
  if (length > kMaxBodyBytes) return BodyVerdict::kTooLarge;
  // A stated length of 0 counts as no body, so a GET that sends it still passes.
  return length == 0 ? BodyVerdict::kNone : BodyVerdict::kAllowed;
}

}  // namespace mybook::booktool::serve
