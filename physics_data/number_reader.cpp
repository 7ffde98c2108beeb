/*
 * Turns a data file into doubles with one byte of lookahead: c_ holds the next byte not yet
 * consumed, and Advance replaces it while keeping the line, the column and a copy in bytes_. Next
 * skips separators, gathers one field and has ParsePlainDecimal convert it. AllBytes reads
 * whatever is left in chunks and gives the collected bytes away, so it belongs after the last
 * Next.
 */
#include "physics_data/number_reader.h"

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

NumberReader::NumberReader(const std::string& path) : path_(ShowFileName(path)), in_(path, std::ios::binary) {
  if (!in_) throw DataFileError(path_ + ": cannot be opened (missing or unreadable)", DataFileError::Fault::CannotOpen);
  // Loads the first byte, which Next expects to find in c_; column_ goes from 0 to 1 here.
  Advance();
}

double NumberReader::Next(const std::string& what, int shift) {
  SkipBlanks();
  // One comma may stand between two numbers; none before the first.
  if (c_ == ',' && count_ > 0) {
    // Takes one comma only: in "1,,2" the second stays in c_, the field below comes out empty and
    // is refused.
    Advance();
    SkipBlanks();
  }
  if (c_ == kEnd) {
    // get() reports a failed read as an end too; only the stream's bad bit tells them apart.
    if (in_.bad()) throw ReadFailed();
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
    // Tested before the byte is added, so a field of exactly 64 characters still passes.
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

DataFileError NumberReader::Error(const Position& where, const std::string& problem, DataFileError::Fault fault) const {
  std::ostringstream s;
  s << path_ << ": line " << where.line << ", column " << where.column << " (number " << where.number
    << "): " << problem;
  return DataFileError(s.str(), fault, where.line, where.column);
}

std::string NumberReader::Quote(std::string_view text) { return QuoteForMessage(text, 32); }

std::string NumberReader::Num(double value) {
  std::ostringstream s;
  s.precision(10);
  s << value;
  return s.str();
}

void NumberReader::Advance() {
  // A line break is counted when it is left, so it is the last column of its own line and the byte
  // after it is column 1.
  if (c_ == '\n') {
    ++line_;
    column_ = 0;
  }
  const int next = in_.get();
  // get() gives bytes as 0 to 255, so a 0xFF byte is not mistaken for kEnd.
  c_ = next == std::char_traits<char>::eof() ? kEnd : next;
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

DataFileError NumberReader::ReadFailed() const {
  return DataFileError(path_ + ": read error after " + std::to_string(count_) + " numbers",
                       DataFileError::Fault::ReadFailed);
}

std::string NumberReader::AllBytes() {
  if (c_ != kEnd) {
    char chunk[65536];
    for (;;) {
      in_.read(chunk, sizeof chunk);
      const auto got = static_cast<std::size_t>(in_.gcount());
      // bytes_ never exceeds kMaxFile, so the subtraction cannot wrap.
      if (got > kMaxFile - bytes_.size()) throw TooLong();
      bytes_.append(chunk, got);
      // A short last chunk also sets the fail bit, hence the test only after its bytes are
      // appended.
      if (!in_) break;
    }
    c_ = kEnd;
  }
  if (in_.bad()) throw ReadFailed();
  return std::move(bytes_);
}

void NumberReader::SkipBlanks() {
  while (IsBlank(c_)) Advance();
}

}  // namespace quentra
