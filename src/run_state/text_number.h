#pragma once
// The entries' rules for turning text into numbers and numbers into text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quentra {

// Reads the number that an entry's text begins with, the way the entries of
// the main window always have, once the full-width digits, point, signs and
// letters of a Japanese input method and its ideographic space are read as
// their ASCII forms (UTF-8 text): blanks, tabs and line feeds anywhere are
// ignored, then the longest leading decimal number (sign, digits with at most
// one point, an optional E exponent) gives the value; a text that begins with
// &H or &O is a hexadecimal or octal whole number; anything else gives 0.
// The point is the decimal mark whatever the locale. Values too large for a
// double come out as plus or minus infinity, never as an error.
double TextToNumber(std::string_view text);

// The whole part of the number TextToNumber reads, worked out in whole
// numbers, so exact where a double is not (from 2^53 on): nothing for a
// negative number, one past 2^64 - 1 or a text that gives no digits.
std::optional<std::uint64_t> TextToWholePart(std::string_view text);

// Whole numbers as plain decimal digits, minus sign if negative.
std::string NumberToText(std::int64_t value);

// An energy read-out: at least one digit before the point, exactly one after,
// then a blank and the unit (5 -> "5.0 keV", 149.5 -> "149.5 keV").
std::string EnergyText(double energyKeV, std::string_view unit = "keV");

}  // namespace quentra
