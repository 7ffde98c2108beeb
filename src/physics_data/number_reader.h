#pragma once
// The reader of the data files: a plain-text stream of numbers separated by a
// comma, or blanks, tabs or line breaks, or a comma with blanks around it;
// line structure carries no meaning. Every refusal names the file and the
// position of the offending number.
#include <cstddef>
#include <string>
#include <string_view>

#include "physics_data/data_files.h"

namespace quentra {

class NumberReader {
 public:
  // No number needs more characters than this: a double has 17 significant
  // digits, and the rest leaves room for a sign, a point, leading zeros and
  // an exponent. A longer field is refused as soon as its next character is
  // read, so that a file without separators (/dev/zero) is not read on.
  static constexpr std::size_t kMaxField = 64;

  // No data file comes near this size (they hold some kilobytes): a file
  // that goes on past it is refused as soon as its bytes do, so that one
  // that never ends is not read on.
  static constexpr std::size_t kMaxFile = 1 << 20;

  // Throws DataFileError, with the system's reason, when the file cannot be
  // opened or its first bytes cannot be read (a folder).
  explicit NumberReader(const std::string& path);
  ~NumberReader();
  NumberReader(const NumberReader&) = delete;
  NumberReader& operator=(const NumberReader&) = delete;

  // The next number; throws when the file ends, when a byte that can stand
  // neither in a number nor between numbers is met (at once, without reading
  // on), when the field grows longer than kMaxField, or when it is not a
  // plain decimal number within the range of a double. `shift` moves the
  // decimal point in the text, so that a value given in MeV can be read
  // exactly as the double nearest its keV value.
  double Next(const std::string& what, int shift = 0);

  // After the last number a file declares: throws, pointing at it, when
  // anything but blanks and one comma follows (more rows, words), since a
  // file that holds more than its counts say is damaged. `last` names the
  // number read last. Reads the file to its end, bounded by kMaxFile.
  void ExpectEnd(const std::string& last);

  // Every byte of the file, those read so far and the rest up to its end:
  // what the numbers were read from, to be told from other files by. Throws
  // when the file cannot be read or goes on past kMaxFile. Nothing can be
  // read after it.
  std::string AllBytes();

  // Where a number stands: line and column from 1, and its count in the file.
  struct Position {
    long Line = 1, Column = 1, Number = 0;
  };
  // The position of the number read last.
  Position Last() const { return {fieldLine_, fieldColumn_, count_}; }

  // A refusal that points at the number read last, or at `where`.
  // `fault`: BadValue for a number that reads but breaks what the physics
  // relies on, NotANumber for a field that does not read.
  DataFileError Error(const std::string& problem, DataFileError::Fault fault = DataFileError::Fault::BadValue) const {
    return Error(Last(), problem, fault);
  }
  DataFileError Error(const Position& where, const std::string& problem,
                      DataFileError::Fault fault = DataFileError::Fault::BadValue) const;

  // A number as a refusal quotes it (up to 10 significant digits).
  static std::string Num(double value);
  // Text from a file as a refusal quotes it: in double quotes, a byte that
  // is not printable ASCII as \xNN (so that a NUL cannot cut the message
  // short and an escape sequence cannot reach a terminal), backslash and
  // quote escaped, and cut after 32 bytes with "...".
  static std::string Quote(std::string_view text);

 private:
  static constexpr int kEnd = -1;
  void Advance();
  // The next byte of the file, or kEnd; throws ReadFailed.
  int ReadByte();
  void SkipBlanks();
  DataFileError TooLong() const;
  DataFileError ReadFailed(int error) const;

  // Closes the file however the reader ends, also when its constructor throws.
  struct File {
    int Fd = -1;
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
  };

  std::string path_;  // as messages show it: escaped where a terminal would act on it
  File file_;
  char buffer_[4096];
  std::size_t buffered_ = 0, next_ = 0;
  bool ended_ = false;
  int c_ = 0;
  long line_ = 1, column_ = 0;
  long fieldLine_ = 1, fieldColumn_ = 1;
  long count_ = 0;
  std::string bytes_;  // every byte read so far
};

}  // namespace quentra
