#pragma once
// Text from a file or a user, made safe to quote in a one-line message: a
// terminal must not act on it and a NUL must not cut the message short.
#include <string>
#include <string_view>

namespace quentra {

// Printable ASCII as it is, `quote` and the backslash after a backslash,
// every other byte as \xNN; bytes from 0x80 up stay as they are when
// `keepMultibyte` (a user's UTF-8 text), and are escaped otherwise.
inline std::string EscapeForMessage(std::string_view text, char quote, bool keepMultibyte) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == static_cast<unsigned char>(quote)) {
      out += '\\';
      out += ch;
    } else if ((c >= 0x20 && c < 0x7f) || (keepMultibyte && c >= 0x80)) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace quentra
