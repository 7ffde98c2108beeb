#include "run_state/text_number.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace quentra {
namespace {

bool IsIgnored(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return (v >= 0 && v < base) ? v : -1;
}

// A Japanese input method types digits, the point, the signs, E, &, H and O
// in their full-width forms ("１００", "２．５", "－１"), and a blank as the
// ideographic space; they mean what their ASCII forms mean. So each
// full-width form of an ASCII character (U+FF01 to U+FF5E) becomes that
// character, the ideographic space (U+3000) a blank, and the minus sign
// U+2212 a '-': an input method that converts through the JIS tables types
// it where others type U+FF0D. Any other byte, broken UTF-8 included, stays
// as it is, and so ends the number as before.
std::string AsciiForms(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i + 2 < text.size()) {
      const auto lead = static_cast<unsigned char>(text[i]), mid = static_cast<unsigned char>(text[i + 1]),
                 last = static_cast<unsigned char>(text[i + 2]);
      int ascii = 0;
      if (lead == 0xEF && mid == 0xBC && last >= 0x81 && last <= 0xBF) ascii = last - 0x60;       // U+FF01..U+FF3F
      else if (lead == 0xEF && mid == 0xBD && last >= 0x80 && last <= 0x9E) ascii = last - 0x20;  // U+FF40..U+FF5E
      else if (lead == 0xE3 && mid == 0x80 && last == 0x80) ascii = ' ';                          // U+3000
      else if (lead == 0xE2 && mid == 0x88 && last == 0x92) ascii = '-';                          // U+2212
      if (ascii != 0) {
        out.push_back(static_cast<char>(ascii));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

double TextToNumber(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : AsciiForms(text))
    if (!IsIgnored(c)) s.push_back(c);

  if (s.size() >= 2 && s[0] == '&') {
    const char kind = s[1];
    const int base = (kind == 'H' || kind == 'h') ? 16 : (kind == 'O' || kind == 'o') ? 8 : 0;
    if (base == 0) return 0.0;
    double value = 0.0;
    for (std::size_t i = 2; i < s.size(); ++i) {
      const int d = DigitValue(s[i], base);
      if (d < 0) break;
      value = value * base + d;
    }
    return value;
  }

  // Collect the longest leading part that forms a decimal number, in a form
  // that from_chars accepts (it takes no leading '+').
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::string number;
  std::size_t intDigits = 0, fracDigits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    number.push_back(s[i++]);
    ++intDigits;
  }
  if (i < s.size() && s[i] == '.') {
    number.push_back('.');
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      number.push_back(s[i++]);
      ++fracDigits;
    }
  }
  if (intDigits + fracDigits == 0) return 0.0;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
      expNegative = s[j] == '-';
      ++j;
    }
    if (j < s.size() && IsDigit(s[j])) {
      number.push_back('e');
      if (expNegative) number.push_back('-');
      while (j < s.size() && IsDigit(s[j])) {
        number.push_back(s[j]);
        if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
        ++j;
      }
      if (expNegative) exponent = -exponent;
    }
  }

  double value = 0.0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // Decide between overflow and underflow from the decimal order of magnitude.
    long long order = exponent;
    std::size_t k = 0;
    while (k < number.size() && number[k] == '0') ++k;
    if (k < number.size() && IsDigit(number[k])) {
      std::size_t lead = 0;
      while (k + lead < number.size() && IsDigit(number[k + lead])) ++lead;
      order += static_cast<long long>(lead);
    } else {
      std::size_t z = (k < number.size() && number[k] == '.') ? k + 1 : k;
      long long zeros = 0;
      while (z < number.size() && number[z] == '0') {
        ++zeros;
        ++z;
      }
      order -= zeros;
    }
    value = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

std::optional<std::uint64_t> TextToWholePart(std::string_view text) {
  std::string s;
  for (const char c : AsciiForms(text))
    if (!IsIgnored(c)) s.push_back(c);
  const auto digit = [&](std::size_t i) { return i < s.size() && IsDigit(s[i]); };
  std::uint64_t whole = 0;
  const auto append = [&](int d, int base) {
    if (whole >
        (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
      return false;
    whole = whole * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    return true;
  };
  if (s.size() >= 2 && s[0] == '&') {
    const char kind = s[1];
    const int base = (kind == 'H' || kind == 'h') ? 16 : (kind == 'O' || kind == 'o') ? 8 : 0;
    if (base == 0) return std::nullopt;
    for (std::size_t i = 2; i < s.size(); ++i) {
      const int d = DigitValue(s[i], base);
      if (d < 0) break;
      if (!append(d, base)) return std::nullopt;
    }
    return whole;
  }
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') return std::nullopt;
    ++i;
  }
  std::string digits;  // every digit, the point left out
  while (digit(i)) digits.push_back(s[i++]);
  const auto pointAt = static_cast<long long>(digits.size());
  if (i < s.size() && s[i] == '.')
    for (++i; digit(i);) digits.push_back(s[i++]);
  if (digits.empty()) return std::nullopt;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    std::size_t j = i + 1;
    const bool negative = j < s.size() && s[j] == '-';
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    for (; digit(j); ++j)
      if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
    if (negative) exponent = -exponent;
  }
  // The whole part: the digits before the point moved by the exponent.
  const long long wholeDigits = pointAt + exponent;
  for (long long k = 0; k < wholeDigits; ++k) {
    const int d = k < static_cast<long long>(digits.size()) ? digits[static_cast<std::size_t>(k)] - '0' : 0;
    if (!append(d, 10)) return std::nullopt;
  }
  return whole;
}

std::string NumberToText(std::int64_t value) { return std::to_string(value); }

std::string EnergyText(double energyKeV, std::string_view unit) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f ", energyKeV);
  std::string text = buffer;
  text += unit;
  return text;
}

}  // namespace quentra
