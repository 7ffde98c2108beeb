#pragma once
// The main window's entries and read-outs in memory, by the text boxes of
// the window's layout: what the core reads from and writes to them, as the
// window would show it.
#include <map>
#include <string>
#include <vector>

#include "run_state/ports.h"
#include "run_state/text_number.h"

namespace quentra {

enum class TextBox {
  Text1 = 1,    // tube voltage, kV
  Text2,        // inherent filtration, mm Al
  Text3,        // added aluminium filter, mm
  Text4,        // copper filter, mm
  Text5,        // incident photons
  Text6,        // photons per Start
  Text7,        // photoelectric events
  Text8,        // coherent scatterings
  Text9,        // incoherent scatterings
  Text10,       // transmitted primary photons
  Text13 = 13,  // energy read-out in the right picture
  Text14 = 14,  // energy read-out in the left picture
};

class MemoryPanel : public Panel {
 public:
  static constexpr TextBox kTubeBoxes[] = {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4};
  static TextBox CounterBox(Counter c) {
    static constexpr TextBox kBoxes[] = {TextBox::Text5, TextBox::Text10, TextBox::Text7, TextBox::Text8,
                                         TextBox::Text9};
    return kBoxes[static_cast<int>(c)];
  }

  TubeReadings ReadTubeEntries() const override {
    TubeReadings tube;
    for (std::size_t i = 0; i < tube.size(); ++i) tube[i] = EntryReading::Of(GetText(kTubeBoxes[i]));
    return tube;
  }
  void SetTubeEntry(TubeEntry entry, const std::string& text) override {
    SetText(kTubeBoxes[static_cast<int>(entry)], text);
  }
  void EnableTubeEntries(bool enabled) override {
    for (TextBox box : kTubeBoxes) this->Enabled[box] = enabled;
  }
  double ReadPhotonsPerStart() const override { return TextToNumber(GetText(TextBox::Text6)); }
  void SetPhotonsPerStart(const std::string& text) override { SetText(TextBox::Text6, text); }
  void ShowCount(Counter counter, std::int64_t value) override { SetText(CounterBox(counter), NumberToText(value)); }
  void ShowEnergy(const std::string& text) override {
    SetText(TextBox::Text13, text);
    SetText(TextBox::Text14, text);
  }
  void SelectSpeedOption(int speed) override { SelectedSpeed = speed; }
  void RefuseTubeSettings(const TubeRefusal& refusal) override { Refusals.push_back(refusal); }

  std::string GetText(TextBox box) const {
    const auto it = Texts.find(box);
    return it == Texts.end() ? std::string() : it->second;
  }
  void SetText(TextBox box, const std::string& text) { Texts[box] = text; }
  bool IsEnabled(TextBox box) const {
    const auto it = Enabled.find(box);
    return it == Enabled.end() || it->second;
  }

  std::map<TextBox, std::string> Texts;
  std::map<TextBox, bool> Enabled;
  int SelectedSpeed = 0;
  std::vector<TubeRefusal> Refusals;
};

}  // namespace quentra
