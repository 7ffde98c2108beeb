#include "desktop/form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "desktop/form2.h"
#include "desktop/form3.h"
#include "desktop/messages.h"
#include "desktop/window_art.h"
#include "desktop/window_look.h"
#include "run_state/data_folder.h"

namespace quentra::desktop {
namespace {

const QColor kYellow(255, 255, 0);

QString Translated(const char* text) { return QCoreApplication::translate("Form1", text); }

}  // namespace

Form1::Form1(ProgramHooks hooks, std::string dataDirectory, QWidget* parent)
    : Form1(std::move(hooks), std::vector<std::string>{std::move(dataDirectory)}, parent) {}

Form1::Form1(ProgramHooks hooks, std::vector<std::string> dataFolders, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      hooks_(std::move(hooks)),
      dataFolders_(std::move(dataFolders)) {
  setObjectName("Form1");
  setWindowTitle(Translated(QT_TRANSLATE_NOOP("Form1", "  Quentra")));
  setWindowIcon(ProgramIcon());
  setFixedSize(TwipsToPixels(9930), TwipsToPixels(5010));
  SetGround(this, QColor(64, 64, 64));
  const QFont windowFont = JapaneseFont(21.75);
  setFont(windowFont);

  // The yellow band first, so that the instruction and Geometry lie on it.
  auto* band = new QLabel(this);
  band->setObjectName("Label4");
  band->setGeometry(TwipRect(0, 1560, 9975, 1215));
  SetGround(band, kYellow);

  // The title's box stands in the middle of the window. Centred in it, the
  // title stays there when the font runs wider than the box and the box
  // grows (it would keep its right edge, were the title right-aligned).
  PlaceLabel(new QLabel(Translated(QT_TRANSLATE_NOOP("Form1", "Quentra")), this), "Label1",
             TwipRect(4080, 360, 1725, 825), JapaneseFont(27.75), kYellow, Qt::AlignHCenter);
  auto* instruction = new QLabel(Translated(QT_TRANSLATE_NOOP("Form1", "クロス法で立体視して下さい")), this);
  SetGround(instruction, kYellow);
  PlaceLabel(instruction, "Label3", TwipRect(1200, 1920, 5685, 660), windowFont, Qt::black, Qt::AlignHCenter);
  PlaceLabel(new QLabel(Translated(QT_TRANSLATE_NOOP("Form1", "© Quentra developers")), this), "Label2",
             TwipRect(3840, 4560, 2340, 255), SerifFont(11.25), QColor(192, 192, 192), Qt::AlignLeft);

  auto* geometry = new QPushButton(Translated(QT_TRANSLATE_NOOP("Form1", "Geometry")), this);
  geometry->setObjectName("Command1");
  geometry->setFont(JapaneseFont(15.75));
  geometry->setGeometry(TwipRect(7320, 1800, 2055, 735));
  geometry->setAutoDefault(false);
  connect(geometry, &QPushButton::clicked, this, &Form1::ShowGeometry);

  auto* ok = new ClassicButton(Translated(QT_TRANSLATE_NOOP("Form1", "OK")), kButtonYellow, this);
  ok->setObjectName("Command2");
  ok->setGeometry(TwipRect(2640, 3240, 2055, 855));
  connect(ok, &QPushButton::clicked, this, &Form1::ShowMainWindow);

  auto* cancel = new ClassicButton(Translated(QT_TRANSLATE_NOOP("Form1", "Cancel")), kButtonYellow, this);
  cancel->setObjectName("Command3");
  cancel->setGeometry(TwipRect(5160, 3240, 2055, 855));
  connect(cancel, &QPushButton::clicked, this, [this] { hooks_.EndProgram(0); });

  ReturnPressesButtons(*this);
  // The keyboard starts on the way on.
  ok->setFocus(Qt::OtherFocusReason);
}

Form1::~Form1() = default;

void Form1::ShowGeometry() {
  if (!form3_) form3_ = std::make_unique<Form3>();
  form3_->ShowAtHome();
}

void Form1::ShowMainWindow() {
  if (!form2_) {
    const DataFolderSearch data = FindDataFolder(dataFolders_);
    if (!data.Found) {
      hooks_.Fail(nullptr, DataFilesMissingMessage(data));
      hooks_.EndProgram(1);
      return;
    }
    auto form2 = std::make_unique<Form2>(hooks_);
    form2->State().SetUp.DataDirectory = *data.Found;
    // Load draws the empty chart and scene before the window first appears.
    if (!form2->LoadSimulation()) return;
    form2_ = std::move(form2);
    // The main window gets the frame that this one has; on a screen too
    // small for it and that frame, it is shown scaled down to fit.
    const QMargins frame = FrameMargins(*this);
    form2_->FitInto(ClientRoom(*this, frame));
    CentreOnScreen(*form2_, frame);
  }
  form2_->show();
  form2_->raise();
  form2_->activateWindow();
  form2_->StartButton().setFocus(Qt::OtherFocusReason);
  // An open set-up diagram stays in front of the main window, so that its
  // button to close it is never covered.
  if (form3_) form3_->StayAbove(*form2_);
  hide();
}

void Form1::closeEvent(QCloseEvent* event) {
  event->ignore();
  hooks_.EndProgram(0);
}

}  // namespace quentra::desktop
