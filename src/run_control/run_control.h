#pragma once
// The operations behind the main window's controls, and the start-up work.
#include <optional>
#include <string>
#include <string_view>

#include "run_setup/run_setup.h"
#include "run_state/run_state.h"

namespace quentra {

// Load of the main window: view constants, InitSimulation, the empty chart
// and scene, the default texts, the slow speed.
void Load(RunState& s, const PhysicsTables* loaded = nullptr);

// TakeOverSpectrum of the entries, with the spectrum's curve drawn into the
// chart when it is taken over; SpectrumReady is the caller's.
SpectrumSetUp SetUpSpectrum(RunState& s, const TubeReadings& tube);

// SetUpSpectrum of the four tube entries, read through the panel; the
// clamped voltage is written back into its entry as "149.5".
std::optional<TubeRefusal> ComputeSpectrumFromEntries(RunState& s);

// Computes the spectrum if it is not yet fixed (locking the tube entries),
// then sends one batch. Settings that give no usable spectrum are refused
// through the panel: no batch, entries left open.
void Start(RunState& s);
void Reset(RunState& s);
void Clear(RunState& s);
void Exit(RunState& s);
// 1 fast, 2 medium, 3 slow.
void SetTraceSpeed(RunState& s, int speed);

// The first half of Start: returns false when the settings were refused.
bool PrepareSpectrum(RunState& s);

// A Start pressed during a batch runs a whole batch of its own inside the
// running one, on the same stack, through the window system's event pass.
// Deeper than this a Start is ignored: held down, the space bar on the
// focused Start button would otherwise nest batches until the stack of the
// window thread runs out. A level takes a few KB of stack (about 4 KB in a
// sanitizer build), so 200 of them stay well inside a stack of 8 MB.
inline constexpr int kMaxBatchDepth = 200;

// Start with a chosen batch runner (the headless tool runs the same batch
// with another tracer).
template <class RunBatch>
void StartWith(RunState& s, RunBatch&& runBatch) {
  if (s.BatchDepth >= kMaxBatchDepth) return;
  if (!PrepareSpectrum(s)) return;
  struct Nesting {
    int& Depth;
    explicit Nesting(int& d) : Depth(d) { ++Depth; }
    ~Nesting() { --Depth; }
  } nesting(s.BatchDepth);
  runBatch();
}

}  // namespace quentra
