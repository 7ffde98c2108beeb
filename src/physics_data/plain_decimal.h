#pragma once
// Plain decimal numbers, the way the data files and the headless tool's
// number options are written: an optional sign, digits with at most one
// point among them (at least one digit), and an optional exponent (E or e,
// an optional sign, digits); nothing before or after.
#include <optional>
#include <string_view>

namespace quentra {

// The double nearest the number, or nothing when the text is not one or the
// number lies beyond the range of a double (also below its least
// subnormal, unless it is 0). `shift` moves the decimal point that many
// places to the right first, so that 0.05 given in MeV gives the double
// nearest 50 keV, which 0.05 * 1000 need not be.
std::optional<double> ParsePlainDecimal(std::string_view text, int shift = 0);

}  // namespace quentra
