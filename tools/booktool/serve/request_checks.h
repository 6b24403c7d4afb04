// What the editor's server asks of every request before it answers: a
// local server is reachable from every page the user's browser opens, so
// each of these stands between a web site and the user's book.
//
// - The Host header names the loopback address and the port listened on
//   (127.0.0.1:P, localhost:P, [::1]:P): a DNS name rebound to 127.0.0.1
//   arrives under its own name and is refused.
// - The session cookie carries the token the first URL held; the token is
//   exchanged for it once, and compared in constant time.
// - A request that changes anything is a POST of application/json (which no
//   HTML form can send without a CORS preflight) from the server's own
//   Origin, with a Content-Length within the bound, read only once the
//   headers pass.
// All checks are pure functions of the header values, so each is tested by
// itself.
#ifndef MYBOOK_TOOLS_BOOKTOOL_SERVE_REQUEST_CHECKS_H_
#define MYBOOK_TOOLS_BOOKTOOL_SERVE_REQUEST_CHECKS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mybook::booktool::serve {

// The name of the session cookie.
inline constexpr char kCookieName[] = "mybook_session";

// The most a request's body may hold: room for edits of texts of a million
// units (a unit takes up to 6 bytes of JSON); a larger body is refused from
// its headers, before a byte of it is read.
inline constexpr std::uint64_t kMaxBodyBytes = 8u << 20;

// A fresh token of 32 random bytes from the system's generator, as 64
// lower-case hex digits. Throws BookError when the generator fails.
std::string MakeToken();

// Whether `host` (the Host header's value) is the loopback address with
// `port`: "127.0.0.1:P", "localhost:P" (any case) or "[::1]:P".
bool HostAllowed(std::string_view host, std::uint16_t port);

// Whether `origin` (the Origin header's value) is http:// with an allowed
// host and port; the literal "null" and every other scheme are refused.
bool OriginAllowed(std::string_view origin, std::uint16_t port);

// Whether `content_type` is application/json, with or without parameters
// (a charset); form and text types are not.
bool IsJsonContentType(std::string_view content_type);

// The value of the session cookie in a Cookie header, if there is one.
std::optional<std::string> SessionCookie(std::string_view cookie_header);

// Whether `given` equals `token`, in time that does not depend on where
// they first differ.
bool TokenMatches(std::string_view given, std::string_view token);

// The Set-Cookie value that hands the browser the session: HttpOnly, so the
// page's script never holds it, SameSite=Strict, so no other site's request
// carries it, and for the whole server.
std::string SessionCookieHeader(std::string_view token);

// How a request with a body declares it, and what the server makes of
// that: a body needs a Content-Length (no chunked transfer, whose length
// is unknown until read), within kMaxBodyBytes.
enum class BodyVerdict { kNone, kAllowed, kLengthRequired, kTooLarge, kBadLength };
BodyVerdict CheckBody(std::string_view content_length, bool has_content_length,
                      std::string_view transfer_encoding, bool has_transfer_encoding);

}  // namespace mybook::booktool::serve

#endif  // MYBOOK_TOOLS_BOOKTOOL_SERVE_REQUEST_CHECKS_H_
