#pragma once
// The title window, the program's first: its name, how to view the stereo
// pair, and the way on to the main window, the set-up diagram, or out.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "desktop/program_hooks.h"

namespace quentra::desktop {

class Form2;
class Form3;

class Form1 : public QWidget {
  Q_OBJECT

 public:
  // `dataDirectory`: where the main window's Load finds the data files;
  // empty means the working directory.
  explicit Form1(ProgramHooks hooks, std::string dataDirectory = {}, QWidget* parent = nullptr);
  // `dataFolders`: where to look for them, in order; OK takes the first that
  // holds all four, and ends the program saying where it looked when none does.
  Form1(ProgramHooks hooks, std::vector<std::string> dataFolders, QWidget* parent = nullptr);
  ~Form1() override;

  // Each is null until first shown.
  Form2* MainWindow() const { return form2_.get(); }
  Form3* GeometryWindow() const { return form3_.get(); }

 protected:
  // The title-bar close button ends the program as Cancel does.
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowGeometry();
  void ShowMainWindow();

  ProgramHooks hooks_;
  std::vector<std::string> dataFolders_;
  std::unique_ptr<Form2> form2_;
  std::unique_ptr<Form3> form3_;
};

}  // namespace quentra::desktop
