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

  // Shows the window where it always stands, or brings it to the front,
  // restored if it was minimised.
  void ShowAtHome();

  // From now on the window stands above `owner`, the main window: a window
  // manager keeps a transient window over its owner; without one, the
  // window raised last is on top, so call this after showing the owner.
  void StayAbove(QWidget& owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The window has no close button; a close request from the window manager
  // hides it, as its own button does, so that Geometry shows it again.
  void closeEvent(QCloseEvent* event) override;

 private:
  QImage diagram_;
  bool placed_ = false;
};

}  // namespace quentra::desktop
