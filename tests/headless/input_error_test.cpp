// Every fault of input the core reports is an InputError, which the tool
// and the Python module each turn into a status or an exception in one
// place; the usage mistakes among them are ArgumentErrors (status 2).
#include "numerics/input_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "headless/cli_options.h"
#include "headless/headless_run.h"
#include "headless/run_record.h"
#include "physics_data/data_files.h"
#include "tests/support/shipped_data.h"

namespace quentra {
namespace {

TEST(InputError, EveryKindOfInputFaultIsOne) {
  const auto run = [](const char* photons, const char* threads) {
    HeadlessRunRequest r;
    r.Data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
    r.Names = &kOptionNames;
    r.Photons.Count = photons;
    r.Generator.Threads = WholeArgument::FromText(threads);
    HeadlessRun{r};
  };
  const struct {
    const char* Kind;
    std::function<void()> Fault;
    const char* Message;
    bool Usage;
  } rows[] = {
      {"UsageError",
       [] {
         ParseArguments({"run", "--nope", "1"}, {"photons"});
       },
       "--nope", true},
      {"ArgumentError", [&] { run("50", "0"); }, "--threads wants a whole number", true},
      {"RunInputError", [&] { run("5e18", "1"); }, "5e18", false},
      {"RecordError", [] { RecordFromJson("{", "a.json"); }, "a.json", false},
      {"DataFileError", [] { LoadPhysicsTables("/nonexistent/quentra"); }, "ICRU.dat: cannot be opened", false},
  };
  for (const auto& row : rows) {
    try {
      row.Fault();
      ADD_FAILURE() << row.Kind << ": no fault";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(row.Message), std::string::npos) << row.Kind << ": " << e.what();
      EXPECT_EQ(dynamic_cast<const ArgumentError*>(&e) != nullptr, row.Usage) << row.Kind;
    } catch (const std::exception& e) {
      ADD_FAILURE() << row.Kind << " is no InputError: " << e.what();
    }
  }
}

}  // namespace
}  // namespace quentra
