#include "run_state/text_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale>
#include <optional>
#include <string>

namespace quentra {
namespace {

struct TextCase {
  const char* Text;
  double Value;
};

TEST(TextToNumber, ReadsTheLeadingNumber) {
  const double inf = std::numeric_limits<double>::infinity();
  const TextCase cases[] = {
      {"100", 100},
      {"2.5 mm", 2.5},
      {"1e2", 100},
      {"2.7", 2.7},
      {"-3.5", -3.5},
      {"+.5", 0.5},
      {"12abc", 12},
      {"1.5.5", 1.5},
      {"1,5", 1},
      // Blanks, tabs and line feeds count for nothing, even inside the digits.
      {" 1 0 0 ", 100},
      {"\t2\n.\t5", 2.5},
      {"1 e 2", 100},
      // An exponent mark without digits is not part of the number.
      {"1e", 1},
      {"1e+", 1},
      {"abc", 0},
      {"", 0},
      {".", 0},
      {"-", 0},
      {"&", 0},
      {"&H1F", 31},
      {"&h10", 16},
      {"&O17", 15},
      {"1e999", inf},
      {"-1e999", -inf},
      {"1e-999", 0},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TextToNumber(c.Text), c.Value) << '"' << c.Text << '"';
  }
}

// What a Japanese input method types reads as its ASCII form; the rule is
// otherwise the same, and any other character still ends the number.
TEST(TextToNumber, ReadsFullWidthFormsAsAscii) {
  const TextCase cases[] = {
      {"１", 1},
      {"１００", 100},
      {"２．５", 2.5},
      {"２．５ｍｍ", 2.5},
      {"－１", -1},
      {"−１", -1},  // U+2212, the minus sign of the JIS tables
      {"＋．５", 0.5},
      {"１ｅ２", 100},
      {"１Ｅ－２", 0.01},
      {"１ｅ＋", 1},
      {"1０0", 100},       // forms mixed
      {"２.５", 2.5},      // a full-width digit before an ASCII point
      {"　１　０　", 10},  // the ideographic space is a blank, ignored anywhere
      {"＆Ｈ１Ｆ", 31},
      {"＆ｈｆｆ", 255},
      {"＆Ｏ１７", 15},
      {"＆Ｏ１８", 1},
      {"１，５", 1},  // the full-width comma ends the number as the comma does
      {"１。５", 1},  // the ideographic full stop is no decimal mark
      {"１．５．５", 1.5},
      {"ー１", 0},  // the long vowel mark of kana is no sign
      {"ｍｍ", 0},
      {"１\xEF\xBC", 1},  // a character cut short ends the number
      {"\xEF\xBC\x91\xEF\xBC", 1},
      {"\xBC\x91", 0},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TextToNumber(c.Text), c.Value) << '"' << c.Text << '"';
  }
}

// Forces a comma decimal mark on the C++ side, which a reader built on
// streams would pick up.
struct CommaMark : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

class TextToNumberCommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // A later setlocale call may overwrite the returned text, so it is copied before the loop
    // tries other names.
    savedC_ = std::setlocale(LC_ALL, nullptr);
    savedCpp_ = std::locale();
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        cLocale_ = true;
        break;
      }
    }
    std::locale::global(std::locale(std::locale::classic(), new CommaMark));
  }
  void TearDown() override {
    // Making a named C++ locale global also sets the C locale, so the saved C name has to go back
    // last.
    std::locale::global(savedCpp_);
    std::setlocale(LC_ALL, savedC_.c_str());
  }
  bool cLocale_ = false;

 private:
  std::string savedC_;
  std::locale savedCpp_;
};

TEST_F(TextToNumberCommaLocale, PointStaysTheDecimalMark) {
  if (!cLocale_) std::printf("no comma C locale installed; checking the C++ locale only\n");
  EXPECT_EQ(TextToNumber("2.7"), 2.7);
  EXPECT_EQ(TextToNumber("1,5"), 1);
  EXPECT_EQ(TextToNumber("1234.5"), 1234.5);
  // A stream using CommaMark would group by threes and write 1.234.567 here.
  EXPECT_EQ(NumberToText(1234567), "1234567");
  EXPECT_EQ(EnergyText(42.5), "42.5 keV");
}

// The whole part of what the rule reads, in whole numbers: exact past 2^53,
// where the rule's double is not, and nothing where it is no count.
TEST(TextToWholePart, IsTheRulesNumberExactly) {
  struct Case {
    const char* Text;
    std::optional<std::uint64_t> Whole;
  };
  const Case cases[] = {
      {"100", 100},
      {"2.7 photons", 2},
      {"9007199254740993", 9007199254740993u},
      {"4611686018427387905", 4611686018427387905u},
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", std::nullopt},
      {"1e3", 1000},
      {"1.5E+1", 15},
      {"25e-1", 2},
      {"&H10", 16},
      {"&o17", 15},
      {"\xef\xbc\x91\xef\xbc\x92", 12},  // full-width 12
      {" 1 2 ", 12},
      {"-3", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToWholePart(c.Text), c.Whole) << c.Text;
}

TEST(NumberToText, PlainDecimalDigits) {
  EXPECT_EQ(NumberToText(0), "0");
  EXPECT_EQ(NumberToText(-12), "-12");
  // This value does not fit in 32 bits, so narrowing it on the way to text would show.
  EXPECT_EQ(NumberToText(1234567890123), "1234567890123");
}

TEST(EnergyText, OneDigitAfterThePoint) {
  const struct {
    double KeV;
    const char* Text;
  } cases[] = {
      {5, "5.0 keV"}, {7.5, "7.5 keV"}, {42.5, "42.5 keV"}, {100, "100.0 keV"}, {149.5, "149.5 keV"},
  };
  for (const auto& c : cases) EXPECT_EQ(EnergyText(c.KeV), c.Text) << c.KeV;
}

}  // namespace
}  // namespace quentra
