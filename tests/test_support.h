#pragma once
// Shared test fixtures: a replayable uniform-number source, a scripted host,
// and a run state wired to in-memory ports with the shipped data.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "headless/headless_run_state.h"
#include "headless/memory_ports.h"
#include "support/memory_panel.h"
#include "run_state/run_state.h"
#include "run_state/text_number.h"
#include "physics_data/data_files.h"
#include "transport/photon_batch.h"

namespace quentra::test {

// Replays the given numbers in order and fails the test when overdrawn.
class SequenceSource {
 public:
  SequenceSource(std::initializer_list<double> values) : values_(values) {}
  explicit SequenceSource(std::vector<double> values) : values_(std::move(values)) {}
  double NextRandom() {
    if (next_ >= values_.size()) throw std::logic_error("sequence source overdrawn");
    return values_[next_++];
  }
  std::size_t drawn() const { return next_; }
  std::size_t remaining() const { return values_.size() - next_; }

 private:
  std::vector<double> values_;
  std::size_t next_ = 0;
};

// Wraps another source and counts its draws.
template <class Source>
class CountingSource {
 public:
  explicit CountingSource(Source& inner) : inner_(inner) {}
  double NextRandom() {
    ++count;
    return inner_.NextRandom();
  }
  std::size_t count = 0;

 private:
  Source& inner_;
};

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

inline std::string ShippedDataDirectory() { return QUENTRA_DATA_DIR; }

// A run state with in-memory ports, the shipped data and a fixed clock; its
// host is scripted, and pauses run as in the desktop program unless a test
// turns them off.
struct Rig : HeadlessRunState {
  explicit Rig(const std::string& time = "12:34:56") : HeadlessRunState(ShippedDataDirectory(), time) {
    s.View.host = &host;
    s.View.panel = &panel;
    s.View.PacingEnabled = true;
  }
  // Tube entries as the main window takes them (kV, mm Al, mm Al, mm Cu).
  void SetTube(const std::string& kv, const std::string& inherent, const std::string& al, const std::string& cu) {
    panel.SetText(TextBox::Text1, kv);
    panel.SetText(TextBox::Text2, inherent);
    panel.SetText(TextBox::Text3, al);
    panel.SetText(TextBox::Text4, cu);
  }
  ScriptedHost host;
  MemoryPanel panel;
};

// The photons per Start that the state's panel holds, as a batch is given
// them.
inline double PhotonEntry(const RunState& s) { return s.View.panel->ReadPhotonsPerStart(); }

// One batch of the state's photons per Start from `source`, as Start runs it.
template <class Source, class T>
void RunBatch(RunState& s, Source& source, T& tracer) {
  RunPhotonBatchWith(s.SetUp, s.Counts, source, s.Generator.RandomDraws, PhotonEntry(s), tracer);
}

// The shipped tables, loaded once per test binary.
inline const PhysicsTables& ShippedTables() {
  static const PhysicsTables tables = LoadPhysicsTables(ShippedDataDirectory());
  return tables;
}

}  // namespace quentra::test
