#pragma once
// The classic 16-colour palette of the PC, by index, as red, green, blue.
#include <array>
#include <cstdint>

namespace quentra {

struct Rgb {
  std::uint8_t r, g, b;
};

inline constexpr std::array<Rgb, 16> kPalette = {{
    {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},     {128, 0, 128},
    {128, 128, 0},   {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
}};

// Out-of-range indices wrap into the palette rather than reading past it.
inline constexpr Rgb PaletteColour(int index) { return kPalette[static_cast<unsigned>(index) & 15u]; }

}  // namespace quentra
