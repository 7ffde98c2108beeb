/*
 * Turns the command line into a command, positional words and named values, and checks the text of
 * clock times and whole numbers. ParseArguments judges only the form of the line: which options
 * exist is the caller's list, and what a value means is left to whoever reads it through Get. Bad
 * option syntax is thrown as UsageError, while the two text checks report failure in their return
 * value.
 */
#include "headless/cli_options.h"

#include <algorithm>
#include <charconv>

#include "physics_data/message_text.h"

namespace quentra {

// ParseArguments does not consult this text, so a new option has to be added both here and to the
// list of allowed names.
const char* const kUsage =
    "usage:\n"
    "  quentra-sim spectrum [--kv T] [--inherent T] [--al T] [--cu T] [--data DIR] [--quality | --quality-only]\n"
    "  quentra-sim run [--photons T] [--kv T] [--inherent T] [--al T] [--cu T]\n"
    "                  [--seed N] [--threads T] [--first-photon K] [--until FIGURE=REL]\n"
    "                  [--field W|WxH] [--thickness T] [--phantom W|WxH] [--fsd D]\n"
    "                  [--clock HH:MM:SS] [--data DIR] [--tracks FILE] [--histogram FILE]\n"
    "                  [--exit-spectrum FILE] [--depth-dose FILE] [--exit-image FILE] [--exit-picture PREFIX]\n"
    "                  [--picture FILE.png] [--json FILE] [--verbose]\n"
    "  quentra-sim merge RESULT.json... [--json FILE]\n"
    "  quentra-sim sample incoherent|coherent --energy KEV [--count N] [--seed N] [--clock HH:MM:SS]\n"
    "                     [--data DIR]\n"
    "  quentra-sim validate [--data DIR]\n"
    "  quentra-sim --help | --version\n"
    "T is read as the main window's entries read their text (defaults: --kv 100, --inherent 2.5,\n"
    "--al 1, --cu 0, --photons 1; filtration in mm). A run and sample draw from the fine generator,\n"
    "seeded by --seed or else from the system's entropy (--verbose shows a run's seed, sample always\n"
    "says it); --clock runs the program's own generator instead, warmed up by the clock, on one\n"
    "thread. --field, --thickness, --phantom and --fsd (cm, fine generator only) change the\n"
    "geometry: 20, 20, 30 and 80 by default.\n";

// An option that was not given yields nothing, which keeps it distinct from one given with an
// empty value.
std::optional<std::string> Arguments::Get(const std::string& name) const {
  const auto it = Values.find(name);
  if (it == Values.end()) return std::nullopt;
  return it->second;
}

Arguments ParseArguments(const std::vector<std::string>& argv, const std::vector<std::string>& allowed) {
  Arguments a;
  if (argv.empty()) throw UsageError("no command given");
  // The first word is the command whatever it looks like, so argv must come without the program's
  // name, and a leading --help ends up here too.
  a.Command = argv[0];
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& word = argv[i];
    // Only a double dash marks an option; a word such as -5 is positional.
    if (word.rfind("--", 0) == 0) {
      const std::string name = word.substr(2);
      if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
        throw UsageError("unknown option " + ShowForMessage(word) + " for " + a.Command);
      if (i + 1 >= argv.size()) throw UsageError("option " + ShowForMessage(word) + " needs a value");
      if (a.Values.count(name)) throw UsageError("option " + ShowForMessage(word) + " given twice");
      // The next word is taken as the value even if it starts with dashes, and the increment keeps
      // the loop from reading it again: in "run --kv 100 --seed 7" the loop goes from word 1
      // straight to word 3. A bare flag therefore cannot pass through here, as it would swallow
      // the word after it.
      a.Values[name] = argv[++i];
    } else {
      a.Positional.push_back(word);
    }
  }
  return a;
}

bool IsClockText(const std::string& t) {
  // The length is tested first, so that the fixed positions below exist; "7:05:00" already fails
  // here.
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
  for (int i : {0, 1, 3, 4, 6, 7})
    if (t[i] < '0' || t[i] > '9') return false;
  const int h = (t[0] - '0') * 10 + (t[1] - '0');
  const int m = (t[3] - '0') * 10 + (t[4] - '0');
  const int s = (t[6] - '0') * 10 + (t[7] - '0');
  // Second 60 is the leap second, which the local time shows as it is.
  return h <= 23 && m <= 59 && s <= 60;
}

std::optional<std::uint64_t> ParseWhole(const std::string& text, std::uint64_t low, std::uint64_t high) {
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: "12a" stops early, a sign or a leading space does not
  // parse, and a value beyond 64 bits sets the error code.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

}  // namespace quentra
