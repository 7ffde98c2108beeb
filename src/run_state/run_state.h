#pragma once
// The state that the whole program shares while it runs, in parts, so that a
// routine's signature shows which it reads and writes: the batch's parts
// (batch_state.h) and the window the run is shown in.
#include "run_state/batch_state.h"
#include "run_state/display_words.h"
#include "run_state/ports.h"

namespace quentra {

// The window the run is shown in: its ports, the stereo view constants and
// how the drawing is paced and worded.
struct RunView {
  // Stereo view constants, set once by Load.
  double EyeOffset = 0.0;
  double ViewDistance = 0.0;
  double ViewScaleLeft = 0.0;
  double ViewScaleRight = 0.0;

  int TraceSpeed = 3;  // 1 fast, 2 medium, 3 slow
  // Off in the headless tool: no pauses between drawing steps.
  bool PacingEnabled = true;
  // The words among the core's texts, in the user's language.
  DisplayWords Words;

  // The world around the simulation; set before Load.
  Panel* PanelPort = nullptr;
  Host* HostPort = nullptr;
  Clock* ClockPort = nullptr;
  DrawingSurface* LeftPicture = nullptr;   // left view of the stereo pair
  DrawingSurface* RightPicture = nullptr;  // right view
  DrawingSurface* ChartPicture = nullptr;  // spectrum chart
};

// Wires a view to the window's ports, or to stand-ins for them.
inline void ConnectView(RunView& v, Panel& panel, Host& host, Clock& clock, DrawingSurface& left, DrawingSurface& right,
                        DrawingSurface& chart) {
  v.PanelPort = &panel;
  v.HostPort = &host;
  v.ClockPort = &clock;
  v.LeftPicture = &left;
  v.RightPicture = &right;
  v.ChartPicture = &chart;
}

// The state of a whole run, alive as long as the program: the three parts,
// the generator, and where the controls stand.
struct RunState {
  PhysicsSetUp SetUp;
  GeneratorState Generator;
  RunCounts Counts;
  RunView View;

  int SpectrumReady = 0;  // 1: spectrum computed, tube entries locked
  // Batches running now: a Start during a batch nests its own batch inside.
  int BatchDepth = 0;
};

}  // namespace quentra
