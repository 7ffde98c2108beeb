#pragma once
// A run state wired to in-memory ports with the shipped data and a fixed
// clock, whose host is scripted: for tests of the run state and above.
#include <functional>
#include <map>
#include <string>

#include "run_state/null_ports.h"
#include "run_state/run_state.h"
#include "tests/support/memory_panel.h"
#include "tests/support/shipped_data.h"

namespace quentra::test {

// Thrown by ScriptedHost::EndProgram so that a test can see the program end.
struct ProgramEnded {};

// Counts event passes and runs a scripted action on chosen ones, so that a
// test can press a button in the middle of a batch without an event loop.
class ScriptedHost : public Host {
 public:
  void Yield() override {
    ++yields;
    const auto it = actions.find(yields);
    if (it != actions.end()) it->second();
  }
  void EndProgram() override {
    ++ends;
    throw ProgramEnded{};
  }
  std::map<long, std::function<void()>> actions;
  long yields = 0;
  int ends = 0;
};

// Pauses run as in the desktop program unless a test turns them off.
struct Rig {
  explicit Rig(const std::string& time = "12:34:56") : clock(time) {
    ConnectView(s.View, panel, host, clock, p1, p2, p3);
    s.View.PacingEnabled = true;
    s.SetUp.DataDirectory = ShippedDataDirectory();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Tube entries as the main window takes them (kV, mm Al, mm Al, mm Cu).
  void SetTube(const std::string& kv, const std::string& inherent, const std::string& al, const std::string& cu) {
    panel.SetText(TextBox::Text1, kv);
    panel.SetText(TextBox::Text2, inherent);
    panel.SetText(TextBox::Text3, al);
    panel.SetText(TextBox::Text4, cu);
  }

  RunState s;
  MemoryPanel panel;
  ScriptedHost host;
  FixedClock clock;
  NullSurface p1, p2, p3;
};

// The photons per Start that the state's panel holds, as a batch is given
// them.
inline double PhotonEntry(const RunState& s) { return s.View.panel->ReadPhotonsPerStart(); }

}  // namespace quentra::test
