#include "physics_data/plain_decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace quentra {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exponents are counted up to here and no further: far beyond any that can
// give a finite number other than 0 from a text of realistic length, and
// small enough that adding the shift cannot overflow.
constexpr long long kExponentCap = 1000000000;

}  // namespace

std::optional<double> ParsePlainDecimal(std::string_view text, int shift) {
  std::size_t i = 0;
  const auto skipDigits = [&] {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i - start;
  };
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t mantissaStart = i;
  std::size_t digits = skipDigits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += skipDigits();
  }
  if (digits == 0) return std::nullopt;
  const std::size_t mantissaEnd = i;
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
    for (; i < text.size() && IsDigit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), kExponentCap);
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  // The digits with the exponent written out again, shifted, for the
  // correctly rounded conversion.
  std::string body(text.substr(mantissaStart, mantissaEnd - mantissaStart));
  if (body[0] == '.') body.insert(body.begin(), '0');
  body += 'e';
  body += std::to_string(exponent + shift);
  double value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace quentra
