#pragma once
// The geometry window: the set-up diagram with its title, and a button that
// hides the window again.
#include <QImage>
#include <QWidget>

namespace quentra::desktop {

class Form3 : public QWidget {
  Q_OBJECT

 public:
  explicit Form3(QWidget* parent = nullptr);

  // Shows the window where it always stands, or brings it to the front.
  void ShowAtHome();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage diagram_;
  bool placed_ = false;
};

}  // namespace quentra::desktop
