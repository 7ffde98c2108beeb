#pragma once
// The title window, the program's first: its name, how to view the stereo
// pair, and the way on to the main window, the set-up diagram, or out.
#include <QWidget>
#include <memory>
#include <string>

#include "windows/program_hooks.h"

namespace quentra::desktop {

class Form2;
class Form3;

class Form1 : public QWidget {
  Q_OBJECT

 public:
  // `dataDirectory`: where the main window's Load finds the data files;
  // empty means the working directory.
  explicit Form1(ProgramHooks hooks, std::string dataDirectory = {}, QWidget* parent = nullptr);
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
  std::string dataDirectory_;
  std::unique_ptr<Form2> form2_;
  std::unique_ptr<Form3> form3_;
};

}  // namespace quentra::desktop
