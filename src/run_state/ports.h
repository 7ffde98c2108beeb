#pragma once
// What the simulation needs from the world around it: the main window's
// entries, the window system's event pass, the clock, and drawing surfaces.
// The desktop program implements these with real widgets; the headless tool
// and the tests implement them in memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "run_state/counts.h"
#include "run_state/tube_entries.h"

namespace quentra {

// The main window's entries and read-outs, by what they hold. The core reads
// an entry where it needs its value, as numbers by the entries' rule (with
// the text, which a refusal quotes), and writes a read-out right after its
// counter changes.
class Panel {
 public:
  virtual ~Panel() = default;
  // The four tube entries as they stand now.
  virtual TubeReadings ReadTubeEntries() const = 0;
  virtual void SetTubeEntry(TubeEntry entry, const std::string& text) = 0;
  // Locks (false) or unlocks the four tube entries, in their reading order.
  virtual void EnableTubeEntries(bool enabled) = 0;
  // The photons-per-Start entry as it stands now, by the entries' rule.
  virtual double ReadPhotonsPerStart() const = 0;
  virtual void SetPhotonsPerStart(const std::string& text) = 0;
  // A counter's read-out, as a plain whole number.
  virtual void ShowCount(Counter counter, std::int64_t value) = 0;
  // Both energy read-outs, the right picture's first; empty clears them.
  virtual void ShowEnergy(const std::string& text) = 0;
  // The trace-speed choice: 1 fast, 2 medium, 3 slow.
  virtual void SelectSpeedOption(int speed) = 0;
  // Tells the user that Start refused the tube settings, and why; each
  // window says it in its own words.
  virtual void RefuseTubeSettings(const TubeRefusal& refusal) = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  // Lets the window system handle all pending events, then returns.
  virtual void Yield() = 0;
  // Ends the program at once; does not return in the desktop program.
  virtual void EndProgram() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local time of day as "hh:mm:ss", 24-hour clock.
  virtual std::string TimeOfDay() = 0;
};

// A point in a surface's user coordinates.
struct SurfacePoint {
  double X = 0, Y = 0;
  bool operator==(const SurfacePoint&) const = default;
};

// A picture box: user coordinates, a current point, a pen width in pixels,
// and drawing that persists until cleared. Colours are indices of the
// classic 16-colour palette.
class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;
  // User coordinates: left edge, top edge, width and height of the client area.
  virtual void SetScale(double left, double top, double width, double height) = 0;
  // Fills with the background colour; the current point becomes (0, 0).
  virtual void Clear() = 0;
  virtual void SetPenWidth(int pixels) = 0;
  // A dot of the pen width; the point becomes the current point.
  virtual void SetPoint(double x, double y, int colour) = 0;
  // From (x1, y1) to (x2, y2); the end becomes the current point.
  virtual void Line(double x1, double y1, double x2, double y2, int colour) = 0;
  // From the current point to (x, y); the end becomes the current point.
  virtual void LineTo(double x, double y, int colour) = 0;
  // Rectangle with opposite corners, outline or filled in one colour; the
  // second corner becomes the current point.
  virtual void Box(double x1, double y1, double x2, double y2, int colour, bool filled) = 0;
  // Moves the current point without drawing (where text is printed).
  virtual void MoveTo(double x, double y) = 0;
  // Where a line from the current point would start.
  virtual SurfacePoint CurrentPoint() const = 0;
  // Text with its top-left corner at the current point, in the surface's
  // own font and text colour, without a background box.
  virtual void Print(std::string_view text) = 0;
};

}  // namespace quentra
