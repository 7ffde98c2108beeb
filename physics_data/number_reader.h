#pragma once
// The reader of the data files: a plain-text stream of numbers separated by a
// comma, or blanks, tabs or line breaks, or a comma with blanks around it;
// line structure carries no meaning. Every refusal names the file and the
// position of the offending number.
#include <fstream>
#include <string>

#include "physics_data/data_files.h"

namespace quentra {

class NumberReader {
 public:
  // Throws DataFileError when the file cannot be opened.
  explicit NumberReader(const std::string& path);

  // The next number; throws when the file ends or the field is not a plain
  // decimal number within the range of a double. `shift` moves the decimal
  // point in the text, so that a value given in MeV can be read exactly as
  // the double nearest its keV value.
  double Next(const std::string& what, int shift = 0);

  // A refusal that points at the number read last.
  DataFileError Error(const std::string& problem) const;

  // A number as a refusal quotes it (up to 10 significant digits).
  static std::string Num(double value);

 private:
  static constexpr int kEnd = -1;
  void Advance();
  void SkipBlanks();

  std::string path_;
  std::ifstream in_;
  int c_ = 0;
  long line_ = 1, column_ = 0;
  long fieldLine_ = 1, fieldColumn_ = 1;
  long count_ = 0;
};

}  // namespace quentra
