#pragma once
// Two tracers as one: each call goes to the first, then to the second. A
// batch that draws and records at once (the picture of a headless run) runs
// with the pair of the two.
#include <cstdint>

#include "run_state/counts.h"
#include "run_state/scene_geometry.h"
#include "transport/interaction_physics.h"
#include "transport/photon_state.h"
#include "transport/tracer.h"

namespace quentra {

template <class T>
concept NeverYieldingTracer = Tracer<T> && requires {
  T::kNeverYields;
};

namespace tracer_pair_detail {
// The pair never yields only when neither of its tracers does.
template <bool NeverYields>
struct Yielding {};
template <>
struct Yielding<true> {
  static constexpr bool kNeverYields = true;
};
}  // namespace tracer_pair_detail

template <Tracer First, Tracer Second>
class TracerPair : public tracer_pair_detail::Yielding<NeverYieldingTracer<First> && NeverYieldingTracer<Second>> {
 public:
  TracerPair(First& first, Second& second) : first_(first), second_(second) {}
  void BatchSetUp() {
    Both([](auto& t) { t.BatchSetUp(); });
  }
  void StartPhoton(std::int64_t photon) {
    Both([&](auto& t) { t.StartPhoton(photon); });
  }
  void ShowCount(Counter counter, std::int64_t value) {
    Both([&](auto& t) { t.ShowCount(counter, value); });
  }
  void Yield() {
    Both([](auto& t) { t.Yield(); });
  }
  void Pause() {
    Both([](auto& t) { t.Pause(); });
  }
  void StartTrack() {
    Both([](auto& t) { t.StartTrack(); });
  }
  void ShowIncidentEnergy(double E) {
    Both([&](auto& t) { t.ShowIncidentEnergy(E); });
  }
  void HistogramBar(int k) {
    Both([&](auto& t) { t.HistogramBar(k); });
  }
  void ChartBox() {
    Both([](auto& t) { t.ChartBox(); });
  }
  void TrackStep(double x, double y, double z, int colour) {
    Both([&](auto& t) { t.TrackStep(x, y, z, colour); });
  }
  void ExitLine(const PhotonState& p, const ScenePoint& outside) {
    Both([&](auto& t) { t.ExitLine(p, outside); });
  }
  void Interacted(Interaction kind) {
    Both([&](auto& t) { t.Interacted(kind); });
  }
  void Imparted(double keV) {
    Both([&](auto& t) { t.Imparted(keV); });
  }
  void Leave(const PhotonState& p, const ScenePoint& outside, double phantomDepth) {
    Both([&](auto& t) { t.Leave(p, outside, phantomDepth); });
  }
  void BatchEnd() {
    Both([](auto& t) { t.BatchEnd(); });
  }

 private:
  template <class Call>
  void Both(Call&& call) {
    call(first_);
    call(second_);
  }

  First& first_;
  Second& second_;
};

}  // namespace quentra
