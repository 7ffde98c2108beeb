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
    ++Yields;
    const auto it = Actions.find(Yields);
    if (it != Actions.end()) it->second();
  }
  void EndProgram() override {
    ++Ends;
    throw ProgramEnded{};
  }
  std::map<long, std::function<void()>> Actions;
  long Yields = 0;
  int Ends = 0;
};

// Pauses run as in the desktop program unless a test turns them off.
struct Rig {
  explicit Rig(const std::string& time = "12:34:56") : Clock(time) {
    ConnectView(S.View, Panel, Host, Clock, P1, P2, P3);
    S.View.PacingEnabled = true;
    S.SetUp.DataDirectory = ShippedDataDirectory();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Tube entries as the main window takes them (kV, mm Al, mm Al, mm Cu).
  void SetTube(const std::string& kv, const std::string& inherent, const std::string& al, const std::string& cu) {
    Panel.SetText(TextBox::Text1, kv);
    Panel.SetText(TextBox::Text2, inherent);
    Panel.SetText(TextBox::Text3, al);
    Panel.SetText(TextBox::Text4, cu);
  }

  RunState S;
  MemoryPanel Panel;
  ScriptedHost Host;
  FixedClock Clock;
  NullSurface P1, P2, P3;
};

// The photons per Start that the state's panel holds, as a batch is given
// them.
inline double PhotonEntry(const RunState& s) { return s.View.PanelPort->ReadPhotonsPerStart(); }

}  // namespace quentra::test
