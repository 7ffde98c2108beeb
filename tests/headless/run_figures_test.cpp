// The per-photon sums of real runs, and the figures and standard errors
// worked out from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "headless/headless_run.h"
#include "headless/parallel_run.h"
#include "headless/run_figures.h"
#include "tests/support/shipped_data.h"
#include "transport/headless_tracer.h"
#include "transport/photon_draws.h"
#include "transport/scatter_tally.h"

namespace quentra {
namespace {

// The set-up of a headless run of the shipped data at kv kV.
HeadlessRun RunAt(const char* kv) {
  HeadlessRunRequest request;
  request.Data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
  request.Generator.Clock = "12:34:56";
  request.Tube = {EntryReading::Of(kv), EntryReading::Of("2.5"), EntryReading::Of("1"), EntryReading::Of("0")};
  return HeadlessRun(request);
}

double KeV(EnergySum::Units units) { return static_cast<double>(units) / EnergySum::kUnitsPerKeV; }

// What the interactions impart and what leaves add up to what came in, to
// within the rounding of each photon's imparted energy to 2^-24 keV; at 30 kV
// many photons end by absorption, at 100 kV many by incoherent scatterings.
TEST(ScatterTally, ImpartedAndLeavingMakeUpTheIncidentEnergy) {
  for (const char* kv : {"100", "30"}) {
    const HeadlessRun run = RunAt(kv);
    constexpr std::uint64_t kPhotons = 4000;
    RunCounts counts;
    ScatterTally tally;
    HeadlessTracer tracer(nullptr, nullptr, &tally);
    RunFinePhotonBatch(run.State().SetUp, counts, 11, 0, kPhotons, tracer);
    ASSERT_EQ(tally.Incident, static_cast<std::int64_t>(kPhotons)) << kv;
    // Each photon came in at its bin's energy, 2^59 units a bin.
    EnergySum::Units bins = 0;
    for (int k = 0; k <= 300; ++k) bins += static_cast<EnergySum::Units>(counts.EnergyHistogram[k] * k) << 59;
    EXPECT_TRUE(tally.IncidentEnergy.Total == bins) << kv;
    ASSERT_GT(counts.Counters.Photoelectric, 0) << kv;
    ASSERT_GT(counts.Counters.Incoherent, 0) << kv;

    // In units of 2^-60 keV, exactly: the imparted sum's coarse units are
    // 2^36 of them.
    const EnergySum::Units imparted = tally.ImpartedUnits << 36;
    const EnergySum::Units in = tally.IncidentEnergy.Total, out = tally.LeavingEnergy.Total;
    const EnergySum::Units balance = imparted + out;
    const EnergySum::Units gap = balance > in ? balance - in : in - balance;
    EXPECT_LE(KeV(gap), kPhotons * 0x1p-25) << kv << " kV: imparted " << KeV(imparted) << " keV, leaving " << KeV(out)
                                            << " keV, incident " << KeV(in) << " keV";
    // Not all of it in one place.
    EXPECT_GT(KeV(imparted), 0.2 * KeV(in)) << kv;
    EXPECT_GT(KeV(out), 0.01 * KeV(in)) << kv;
  }
}

// One history as the tally sees it, and as the expected figures read it.
struct History {
  double Incident;
  int Coherent, Incoherent;
  enum End { Absorbed, Exit, Entrance, Side } End;
  double Leaving;   // keV, when it leaves
  double Imparted;  // keV, by its interactions
};

std::map<std::string, Estimate> FiguresOf(const std::vector<History>& photons) {
  RunOutcome o;
  for (const History& h : photons) {
    ScatterTally& t = o.Tally;
    t.StartPhoton(h.Incident);
    ++o.Counters.Incident;
    for (int i = 0; i < h.Coherent; ++i) t.Interacted(Interaction::Coherent);
    for (int i = 0; i < h.Incoherent; ++i) t.Interacted(Interaction::Incoherent);
    o.Counters.Coherent += h.Coherent;
    o.Counters.Incoherent += h.Incoherent;
    t.Imparted(h.Imparted);
    const double z1 = h.End == History::Exit ? 30 : h.End == History::Entrance ? -5 : 10;
    const double x1 = h.End == History::Side ? 40 : 0;
    if (h.End == History::Absorbed) {
      t.EndInside();
      ++o.Counters.Photoelectric;
    } else {
      t.Leave(0, 0, 10, x1, 0, z1, h.Leaving, 20);
      if (h.End == History::Exit && h.Coherent + h.Incoherent == 0) ++o.Counters.Transmitted;
    }
  }
  std::map<std::string, Estimate> named;
  for (const RunFigure& f : RunFigures(o)) named[f.Name] = f.Result;
  return named;
}

// The mean per photon of x and its standard error, with the sample
// variance, straight from the photons.
Estimate MeanOf(const std::vector<double>& x) {
  const double n = static_cast<double>(x.size());
  double sum = 0, squares = 0;
  for (double v : x) sum += v;
  const double mean = sum / n;
  for (double v : x) squares += (v - mean) * (v - mean);
  return {mean, std::sqrt(squares / (n - 1) / n)};
}

// Each figure against the direct formula over the photons' own numbers: a
// count is N times a mean per photon; a ratio a / b has the delta method's
// error sqrt(sum (a_i - r b_i)^2 / ((n - 1) n)) / mean(b).
TEST(RunFigures, AreTheStatisticsOfThePhotonsOwnNumbers) {
  const std::vector<History> photons = {
      {60, 0, 0, History::Exit, 60, 0},       {60, 0, 1, History::Exit, 55.2, 4.8},
      {60, 1, 0, History::Exit, 60, 0},       {60, 1, 1, History::Exit, 50, 10},
      {80, 0, 1, History::Entrance, 40, 40},  {60, 0, 0, History::Absorbed, 0, 60},
      {70, 0, 0, History::Exit, 70, 0},       {90, 0, 2, History::Side, 45, 45},
      {100, 0, 3, History::Absorbed, 0, 100}, {75, 2, 4, History::Exit, 31.5, 43.5},
  };
  const auto per = [&](const std::function<double(const History&)>& f) {
    std::vector<double> x;
    for (const History& h : photons) x.push_back(f(h));
    return x;
  };
  const double n = static_cast<double>(photons.size());
  const auto count = [&](const std::function<double(const History&)>& f) {
    const Estimate m = MeanOf(per(f));
    return Estimate{m.Value * n, m.StandardError * n};
  };
  const auto exitKind = [](const History& h, int kind) {
    if (h.End != History::Exit) return false;
    const int s = h.Coherent + h.Incoherent;
    const int k = s == 0 ? 0 : s > 1 ? 3 : h.Incoherent == 1 ? 1 : 2;
    return k == kind;
  };
  const auto ratio = [&](const std::function<double(const History&)>& a,
                         const std::function<double(const History&)>& b) {
    double sa = 0, sb = 0;
    for (const History& h : photons) sa += a(h), sb += b(h);
    const double r = sa / sb;
    double squares = 0;
    for (const History& h : photons) squares += (a(h) - r * b(h)) * (a(h) - r * b(h));
    return Estimate{r, std::sqrt(squares / ((n - 1) * n)) / (sb / n)};
  };
  const auto primary = [&](const History& h) { return exitKind(h, 0) ? 1.0 : 0.0; };
  const auto scattered = [&](const History& h) { return h.End == History::Exit && !exitKind(h, 0) ? 1.0 : 0.0; };
  const std::map<std::string, Estimate> expected = {
      {"incident", {n, 0}},
      {"transmitted", count(primary)},
      {"photoelectric", count([](const History& h) { return h.End == History::Absorbed ? 1.0 : 0.0; })},
      {"coherent", count([](const History& h) { return double(h.Coherent); })},
      {"incoherent", count([](const History& h) { return double(h.Incoherent); })},
      {"interactions_per_photon",
       MeanOf(per([](const History& h) { return double(h.Coherent + h.Incoherent + (h.End == History::Absorbed)); }))},
      {"exit_primary", count(primary)},
      {"exit_single_incoherent", count([&](const History& h) { return exitKind(h, 1) ? 1.0 : 0.0; })},
      {"exit_single_coherent", count([&](const History& h) { return exitKind(h, 2) ? 1.0 : 0.0; })},
      {"exit_multiple", count([&](const History& h) { return exitKind(h, 3) ? 1.0 : 0.0; })},
      {"exit_scatter_to_primary", ratio(scattered, primary)},
      {"exit_energy_scatter_to_primary", ratio([&](const History& h) { return scattered(h) * h.Leaving; },
                                               [&](const History& h) { return primary(h) * h.Leaving; })},
      {"left_entrance_face", count([](const History& h) { return h.End == History::Entrance ? 1.0 : 0.0; })},
      {"left_sides", count([](const History& h) { return h.End == History::Side ? 1.0 : 0.0; })},
      {"energy_imparted_per_photon_keV", MeanOf(per([](const History& h) { return h.Imparted; }))},
      {"energy_leaving_exit_face_per_photon_keV",
       MeanOf(per([](const History& h) { return h.End == History::Exit ? h.Leaving : 0.0; }))},
      {"energy_leaving_entrance_face_per_photon_keV",
       MeanOf(per([](const History& h) { return h.End == History::Entrance ? h.Leaving : 0.0; }))},
      {"energy_leaving_sides_per_photon_keV",
       MeanOf(per([](const History& h) { return h.End == History::Side ? h.Leaving : 0.0; }))},
  };
  const std::map<std::string, Estimate> figures = FiguresOf(photons);
  ASSERT_EQ(figures.size(), expected.size());
  for (const auto& [name, e] : expected) {
    ASSERT_TRUE(figures.count(name)) << name;
    const Estimate& f = figures.at(name);
    // The energies' squares are summed on a grid of 2^-24 keV.
    EXPECT_NEAR(f.Value, e.Value, 1e-9 * std::fabs(e.Value)) << name;
    EXPECT_NEAR(f.StandardError, e.StandardError, 1e-6 * e.StandardError + 1e-12) << name;
    if (name != "incident") {
      EXPECT_GT(f.StandardError, 0) << name << " has a trivial error here: it tests nothing";
    }
  }
}

// Where the sums give no value or no error.
TEST(RunFigures, NoValueOrNoErrorWhereTheSumsGiveNone) {
  const auto isNaN = [](double x) { return std::isnan(x); };
  // No photon: counts 0 with no error, means 0/0.
  std::map<std::string, Estimate> f = FiguresOf({});
  EXPECT_EQ(f["incident"].Value, 0);
  EXPECT_EQ(f["incident"].StandardError, 0);
  EXPECT_TRUE(isNaN(f["transmitted"].StandardError));
  EXPECT_TRUE(isNaN(f["interactions_per_photon"].Value));
  EXPECT_TRUE(isNaN(f["energy_imparted_per_photon_keV"].Value));
  EXPECT_TRUE(isNaN(f["exit_scatter_to_primary"].Value));
  // One photon: a value, but no variance to estimate.
  f = FiguresOf({{60, 0, 1, History::Exit, 55, 5}});
  EXPECT_EQ(f["exit_single_incoherent"].Value, 1);
  EXPECT_TRUE(isNaN(f["exit_single_incoherent"].StandardError));
  EXPECT_DOUBLE_EQ(f["energy_imparted_per_photon_keV"].Value, 5);
  EXPECT_TRUE(isNaN(f["energy_imparted_per_photon_keV"].StandardError));
  // Scatter but no primary at the exit face: inf with no error, by number
  // and by energy.
  f = FiguresOf({{60, 0, 1, History::Exit, 55, 5}, {60, 0, 0, History::Absorbed, 0, 60}});
  for (const char* name : {"exit_scatter_to_primary", "exit_energy_scatter_to_primary"}) {
    EXPECT_TRUE(std::isinf(f[name].Value)) << name;
    EXPECT_TRUE(isNaN(f[name].StandardError)) << name;
  }
  // Every photon alike: no spread, an error of 0.
  f = FiguresOf({{60, 0, 1, History::Exit, 55, 5}, {60, 0, 1, History::Exit, 55, 5}});
  EXPECT_EQ(f["incoherent"].StandardError, 0);
  EXPECT_EQ(f["energy_leaving_exit_face_per_photon_keV"].StandardError, 0);
}

// The spread of the figures over independent runs is the one their
// standard errors give: over 60 seeds of 5000 photons at 100 kV, for each
// figure, the sum of the squared z-values (x_seed - mean) / se_seed lies
// within the chi-squared bounds of 59 degrees of freedom at 10^-4 (25.5 to
// 112.5, by Wilson and Hilferty). The seeds are fixed, so the test cannot
// flake; errors planted twice or half too large, and the interactions'
// squares summed kind by kind, must fail it.
TEST(RunFigures, SpreadOverSeedsMatchesTheStandardErrors) {
  const HeadlessRun run = RunAt("100");
  constexpr int kSeeds = 60;
  constexpr std::uint64_t kPhotons = 5000;
  std::vector<RunOutcome> outcomes;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    RunCounts counts;
    ScatterTally tally;
    HeadlessTracer tracer(nullptr, nullptr, &tally);
    RunFinePhotonBatch(run.State().SetUp, counts, 1000 + seed, 0, kPhotons, tracer);
    RunOutcome o;
    o.Add(counts, tally);
    outcomes.push_back(o);
  }
  constexpr double kLeast = 25.5, kMost = 112.5;
  // The sum of squared z-values of each figure, its errors scaled by `scale`.
  const auto spread = [&](const std::vector<RunOutcome>& runs, double scale) {
    std::vector<std::vector<RunFigure>> figures;
    for (const RunOutcome& o : runs) figures.push_back(RunFigures(o));
    std::map<std::string, double> chi2;
    for (std::size_t i = 0; i < figures[0].size(); ++i) {
      const std::string name = figures[0][i].Name;
      if (name == "incident") continue;  // exact
      double mean = 0;
      for (const auto& f : figures) mean += f[i].Result.Value / kSeeds;
      double sum = 0;
      for (const auto& f : figures) {
        const Estimate& e = f[i].Result;
        if (scale == 1 && &runs == &outcomes) {
          EXPECT_TRUE(std::isfinite(e.Value) && e.StandardError > 0) << name << ": the fixture needs an error";
        }
        const double z = (e.Value - mean) / (scale * e.StandardError);
        sum += z * z;
      }
      chi2[name] = sum;
    }
    return chi2;
  };
  const std::map<std::string, double> chi2 = spread(outcomes, 1);
  EXPECT_EQ(chi2.size(), 17u);
  for (const auto& [name, sum] : chi2) {
    EXPECT_GE(sum, kLeast) << name;
    EXPECT_LE(sum, kMost) << name;
  }
  // Planted faults.
  for (const double scale : {2.0, 0.5})
    for (const auto& [name, sum] : spread(outcomes, scale))
      EXPECT_TRUE(sum < kLeast || sum > kMost) << name << ": errors scaled by " << scale << " pass, " << sum;
  // Each kind's squares added up, instead of the square of each photon's
  // interactions: no cross terms.
  std::vector<RunOutcome> kindsSquared = outcomes;
  for (RunOutcome& o : kindsSquared)
    o.Tally.InteractionSquares = o.Counters.Photoelectric + o.Tally.CoherentSquares + o.Tally.IncoherentSquares;
  const double planted = spread(kindsSquared, 1).at("interactions_per_photon");
  EXPECT_TRUE(planted < kLeast || planted > kMost) << "interactions squared kind by kind pass, " << planted;
}

}  // namespace
}  // namespace quentra
