#pragma once
// The main window: the stereo pair, the spectrum chart, the counters, the
// exposure settings and the four buttons. It is the simulation's panel and
// host, and owns the run state that its controls operate on.
#include <QWidget>
#include <array>
#include <string>

#include "run_state/system_clock.h"
#include "run_state/run_state.h"
#include "windows/program_hooks.h"

class QGraphicsView;
class QLineEdit;
class QRadioButton;
class QPushButton;

namespace quentra::desktop {

class PictureBox;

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

  // Panel
  std::string GetText(TextBox box) const override;
  void SetText(TextBox box, const std::string& text) override;
  void SetEnabled(TextBox box, bool enabled) override;
  void SelectSpeedOption(int speed) override;
  // Says which entry holds what and what it takes, and puts the cursor there.
  void RefuseTubeSettings(const TubeRefusal& refusal) override;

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
  std::array<PictureBox*, 4> pictures_{};  // 1..3
  std::array<QLineEdit*, 15> entries_{};   // by text box number
  std::array<QRadioButton*, 4> options_{};  // 1..3
  QPushButton* startButton_ = nullptr;
  // Only when scaled: the layout lives in `layout_`, drawn through the view.
  QWidget* layout_ = nullptr;
  QGraphicsView* scaledView_ = nullptr;
};

}  // namespace quentra::desktop
