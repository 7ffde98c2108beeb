#include "physics_data/number_reader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace quentra {
namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool Parse(const std::string& field, int shift, double& value) {
  std::size_t i = 0;
  bool negative = false;
  if (field[i] == '+' || field[i] == '-') negative = field[i++] == '-';
  std::size_t digits = 0;
  const std::size_t start = i;
  while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) ++i, ++digits;
  if (i < field.size() && field[i] == '.') {
    ++i;
    while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  const std::size_t mantissaEnd = i;
  long exponent = 0;
  if (i < field.size() && (field[i] == 'E' || field[i] == 'e')) {
    ++i;
    const std::size_t signStart = i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    const std::size_t expStart = i;
    while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) ++i;
    if (i == expStart) return false;
    const char* first = field.data() + signStart + (field[signStart] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, field.data() + i, exponent);
    if (ec != std::errc() || end != field.data() + i || exponent > 100000 || exponent < -100000) return false;
  }
  if (i != field.size()) return false;
  std::string body = field.substr(start, mantissaEnd - start);
  if (body[0] == '.') body.insert(body.begin(), '0');
  body += 'e';
  body += std::to_string(exponent + shift);
  const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec != std::errc() || ptr != body.data() + body.size() || !std::isfinite(value)) return false;
  if (negative) value = -value;
  return true;
}

}  // namespace

NumberReader::NumberReader(const std::string& path) : path_(path), in_(path, std::ios::binary) {
  if (!in_) throw DataFileError(path_ + ": cannot be opened (missing or unreadable)");
  Advance();
}

double NumberReader::Next(const std::string& what, int shift) {
  SkipBlanks();
  // One comma may stand between two numbers; none before the first.
  if (c_ == ',' && count_ > 0) {
    Advance();
    SkipBlanks();
  }
  if (c_ == kEnd) {
    if (in_.bad()) throw DataFileError(path_ + ": read error after " + std::to_string(count_) + " numbers");
    throw DataFileError(path_ + ": the file ends after " + std::to_string(count_) + " numbers, before " + what);
  }
  fieldLine_ = line_;
  fieldColumn_ = column_;
  std::string field;
  bool tooLong = false;
  while (c_ != kEnd && c_ != ',' && !IsBlank(c_)) {
    if (field.size() < 64) field.push_back(static_cast<char>(c_));
    else tooLong = true;
    Advance();
  }
  ++count_;
  if (field.empty()) throw Error("an empty field where " + what + " should stand");
  double value = 0.0;
  if (tooLong || !Parse(field, shift, value))
    throw Error("\"" + field + (tooLong ? "..." : "") + "\" is not a number (" + what + ")");
  return value;
}

DataFileError NumberReader::Error(const std::string& problem) const {
  std::ostringstream s;
  s << path_ << ": line " << fieldLine_ << ", column " << fieldColumn_ << " (number " << count_ << "): " << problem;
  return DataFileError(s.str());
}

std::string NumberReader::Num(double value) {
  std::ostringstream s;
  s.precision(10);
  s << value;
  return s.str();
}

void NumberReader::Advance() {
  if (c_ == '\n') {
    ++line_;
    column_ = 0;
  }
  const int next = in_.get();
  c_ = next == std::char_traits<char>::eof() ? kEnd : next;
  ++column_;
}

void NumberReader::SkipBlanks() {
  while (IsBlank(c_)) Advance();
}

}  // namespace quentra
