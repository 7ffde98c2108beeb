#pragma once
// Text from a file or a user, made safe to quote in a one-line message: a
// terminal must not act on it, a NUL must not cut the message short and a
// long text must not flood it. Every message that shows such text goes
// through these.
#include <cstddef>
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

// Text in double quotes: escaped as above (every byte from 0x80 up too) and
// cut after `most` bytes with "...".
inline std::string QuoteForMessage(std::string_view text, std::size_t most = 32) {
  std::string out(1, '"');
  out += EscapeForMessage(text.substr(0, most), '"', false);
  if (text.size() > most) out += "...";
  out += '"';
  return out;
}

// Whether `text` is well-formed UTF-8: no stray or missing continuation
// byte, no overlong form, no surrogate, nothing above U+10FFFF.
inline bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more = 0;
    unsigned long code = 0, least = 0;
    if (c >= 0xc2 && c <= 0xdf) more = 1, code = c & 0x1f, least = 0x80;
    else if (c >= 0xe0 && c <= 0xef) more = 2, code = c & 0x0f, least = 0x800;
    else if (c >= 0xf0 && c <= 0xf4) more = 3, code = c & 0x07, least = 0x10000;
    else return false;
    if (text.size() - i <= static_cast<std::size_t>(more)) return false;
    for (int k = 1; k <= more; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      code = code << 6 | (d & 0x3f);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += more + 1;
  }
  return true;
}

// Text as it is when it is at most `most` bytes of UTF-8 with nothing that
// a terminal would act on (no control character, C1 ones included) and no
// quote or backslash, so that names and versions read as they are; any
// other text quoted as QuoteForMessage does.
inline std::string ShowForMessage(std::string_view text, std::size_t most = 32) {
  bool plain = text.size() <= most && IsUtf8(text);
  for (std::size_t i = 0; plain && i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool c1 = c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0;
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\' || c1) plain = false;
  }
  return plain ? std::string(text) : QuoteForMessage(text, most);
}

// A file's name as ShowForMessage shows text, long enough for any path.
inline std::string ShowFileName(std::string_view name) { return ShowForMessage(name, 4096); }

}  // namespace quentra
