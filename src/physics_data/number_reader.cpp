#include "physics_data/number_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

#include "physics_data/message_text.h"
#include "physics_data/plain_decimal.h"

namespace quentra {
namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The bytes that a number can be written with; anything else that is not a
// separator can never become part of one.
bool IsNumberByte(int c) { return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'E' || c == 'e'; }

}  // namespace

NumberReader::NumberReader(const std::string& path) : path_(ShowFileName(path)) {
  // A FIFO waits here for its writer, as a slow file may (the Python module
  // loads on a thread of its own for that).
  file_.Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file_.Fd < 0)
    throw DataFileError(path_ + ": cannot be opened (" + std::strerror(errno) + ")", DataFileError::Fault::CannotOpen);
  Advance();
}

NumberReader::~NumberReader() = default;

NumberReader::File::~File() {
  if (Fd >= 0) ::close(Fd);
}

double NumberReader::Next(const std::string& what, int shift) {
  SkipBlanks();
  // One comma may stand between two numbers; none before the first.
  if (c_ == ',' && count_ > 0) {
    Advance();
    SkipBlanks();
  }
  if (c_ == kEnd) {
    throw DataFileError(path_ + ": the file ends after " + std::to_string(count_) + " numbers, before " + what,
                        DataFileError::Fault::EndsEarly);
  }
  fieldLine_ = line_;
  fieldColumn_ = column_;
  ++count_;
  std::string field;
  while (c_ != kEnd && c_ != ',' && !IsBlank(c_)) {
    if (!IsNumberByte(c_)) {
      // Refused where it stands, without reading on: the rest of the file
      // may never end.
      fieldLine_ = line_;
      fieldColumn_ = column_;
      const char byte = static_cast<char>(c_);
      throw Error("the byte '" + EscapeForMessage(std::string_view(&byte, 1), '\'', false) + "'" +
                      (field.empty() ? "" : " after " + Quote(field)) + " cannot stand in a number (" + what + ")",
                  DataFileError::Fault::NotANumber);
    }
    if (field.size() == kMaxField)
      throw Error(Quote(field) + " goes on past " + std::to_string(kMaxField) +
                      " characters, longer than any number (" + what + ")",
                  DataFileError::Fault::NotANumber);
    field.push_back(static_cast<char>(c_));
    Advance();
  }
  if (field.empty()) throw Error("an empty field where " + what + " should stand", DataFileError::Fault::NotANumber);
  const std::optional<double> value = ParsePlainDecimal(field, shift);
  if (!value) throw Error(Quote(field) + " is not a number (" + what + ")", DataFileError::Fault::NotANumber);
  return *value;
}

void NumberReader::ExpectEnd(const std::string& last) {
  // A file written with a comma after every number ends in one; it is a
  // separator, not more data.
  SkipBlanks();
  if (c_ == ',') {
    Advance();
    SkipBlanks();
  }
  if (c_ == kEnd) return;
  const Position at{line_, column_, count_ + 1};
  // Quoted up to the end of its line; one byte past the quote's length is
  // enough for it to show that more follows.
  std::string text;
  while (c_ != kEnd && c_ != '\n' && c_ != '\r' && text.size() <= 32) {
    text.push_back(static_cast<char>(c_));
    Advance();
  }
  throw Error(at, Quote(text) + " follows the last number (" + last + "): the file holds more than it declares",
              DataFileError::Fault::TooLong);
}

DataFileError NumberReader::Error(const Position& where, const std::string& problem, DataFileError::Fault fault) const {
  std::ostringstream s;
  s << path_ << ": line " << where.Line << ", column " << where.Column << " (number " << where.Number
    << "): " << problem;
  return DataFileError(s.str(), fault, where.Line, where.Column);
}

std::string NumberReader::Quote(std::string_view text) { return QuoteForMessage(text, 32); }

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
  c_ = ReadByte();
  ++column_;
  if (c_ != kEnd) {
    if (bytes_.size() == kMaxFile) throw TooLong();
    bytes_.push_back(static_cast<char>(c_));
  }
}

DataFileError NumberReader::TooLong() const {
  return DataFileError(path_ + ": goes on past " + std::to_string(kMaxFile) + " bytes, longer than any data file",
                       DataFileError::Fault::TooLong);
}

int NumberReader::ReadByte() {
  while (next_ == buffered_ && !ended_) {
    const ssize_t got = ::read(file_.Fd, buffer_, sizeof buffer_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ReadFailed(errno);
    buffered_ = static_cast<std::size_t>(got);
    next_ = 0;
    ended_ = got == 0;
  }
  if (next_ == buffered_) return kEnd;
  return static_cast<unsigned char>(buffer_[next_++]);
}

DataFileError NumberReader::ReadFailed(int error) const {
  // A folder fails at its first read: nothing was read, and "cannot be read"
  // says so; a fault further on says how far the reading came.
  const std::string reason = std::string(" (") + std::strerror(error) + ")";
  if (bytes_.empty()) return DataFileError(path_ + ": cannot be read" + reason, DataFileError::Fault::ReadFailed);
  return DataFileError(path_ + ": read error after " + std::to_string(count_) + " numbers" + reason,
                       DataFileError::Fault::ReadFailed);
}

std::string NumberReader::AllBytes() {
  while (c_ != kEnd) {
    // The bytes still buffered, then the rest of the file.
    if (bytes_.size() + (buffered_ - next_) > kMaxFile) throw TooLong();
    bytes_.append(buffer_ + next_, buffered_ - next_);
    next_ = buffered_;
    const int c = ReadByte();
    if (c == kEnd) break;
    if (bytes_.size() == kMaxFile) throw TooLong();
    bytes_.push_back(static_cast<char>(c));
  }
  c_ = kEnd;
  return std::move(bytes_);
}

void NumberReader::SkipBlanks() {
  while (IsBlank(c_)) Advance();
}

}  // namespace quentra
