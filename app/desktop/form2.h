#pragma once
// The main window: the stereo pair, the spectrum chart, the counters, the
// exposure settings and the four buttons. It is the simulation's panel and
// host, and owns the run state that its controls operate on.
#include <QWidget>
#include <array>
#include <string>

#include "desktop/program_hooks.h"
#include "run_state/run_state.h"
#include "run_state/system_clock.h"

class QGraphicsView;
class QLineEdit;
class QRadioButton;
class QPushButton;

namespace quentra::desktop {

class PictureBox;

// The text boxes of the main window, by their layout names.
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

class Form2 : public QWidget, public Panel, public Host {
  Q_OBJECT

 public:
  explicit Form2(ProgramHooks hooks, QWidget* parent = nullptr);

  // The window's Load: view constants, generator, data files, empty chart
  // and scene, default texts. Runs before the window is first shown. When a
  // data file cannot be read it reports the file and the fault, ends the
  // program with status 1 and returns false.
  bool LoadSimulation();

  // Where the client area has less room than the layout needs (a small
  // screen), shows the whole layout uniformly scaled down to fit `room`, so
  // that every control stays on the screen and the pictures keep their
  // shape; with room enough the window keeps its size. Call before the
  // window is first shown. Gives the scale.
  double FitInto(const QSize& room);
  // A control of the layout by its name, scaled or not.
  QWidget* Control(const QString& name) const;
  // Where a control of the layout appears in the client area, scaled or not.
  QRect WhereShown(const QWidget& control) const;

  RunState& State() { return state_; }
  PictureBox& Picture(int n) { return *pictures_[static_cast<std::size_t>(n)]; }
  QPushButton& StartButton() { return *startButton_; }

  // Panel: the tube entries are Text1 to Text4, the photons per Start
  // Text6, the counters Text5, Text10, Text7, Text8 and Text9, the energy
  // read-outs Text13 and Text14.
  TubeReadings ReadTubeEntries() const override;
  void SetTubeEntry(TubeEntry entry, const std::string& text) override;
  void EnableTubeEntries(bool enabled) override;
  double ReadPhotonsPerStart() const override;
  void SetPhotonsPerStart(const std::string& text) override;
  void ShowCount(Counter counter, std::int64_t value) override;
  void ShowEnergy(const std::string& text) override;
  void SelectSpeedOption(int speed) override;
  // Says which entry holds what and what it takes, and puts the cursor there.
  void RefuseTubeSettings(const TubeRefusal& refusal) override;

  // A text box's text.
  std::string GetText(TextBox box) const;
  void SetText(TextBox box, const std::string& text);
  void SetEnabled(TextBox box, bool enabled);

  // Host
  void Yield() override;
  void EndProgram() override;

 protected:
  // The title-bar close button ends the program as Exit does.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildDrawingSurfaces();
  void BuildEntries();
  void BuildButtons();
  void BuildLabels();
  void BuildPanelEdges();
  // Runs the operation of a button; a scattering that finds no angle is
  // reported and ends the program with status 1.
  void Operate(void (*operation)(RunState&));
  QLineEdit& Entry(TextBox box) const;

  ProgramHooks hooks_;
  RunState state_;
  SystemClock clock_;
  std::array<PictureBox*, 4> pictures_{};   // 1..3
  std::array<QLineEdit*, 15> entries_{};    // by text box number
  std::array<QRadioButton*, 4> options_{};  // 1..3
  QPushButton* startButton_ = nullptr;
  // Only when scaled: the layout lives in `layout_`, drawn through the view.
  QWidget* layout_ = nullptr;
  QGraphicsView* scaledView_ = nullptr;
};

}  // namespace quentra::desktop
