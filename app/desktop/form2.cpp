#include "desktop/form2.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "desktop/language.h"
#include "desktop/messages.h"
#include "desktop/picture_box.h"
#include "desktop/window_art.h"
#include "desktop/window_look.h"
#include "image_surface/picture_layout.h"
#include "physics_data/data_files.h"
#include "run_control/run_control.h"
#include "run_state/text_number.h"
#include "transport/interaction_physics.h"

namespace quentra::desktop {
namespace {

const QColor kDarkBlue(0, 0, 192);
const QColor kBlue(0, 0, 255);
const QColor kPictureGrey(64, 64, 64);
const QColor kLegendGrey(128, 128, 128);

struct EntryRow {
  TextBox Box;
  int Left, Top, Width, Height;
  double Points;
  QColor Colour;
};

// Counters and settings on the window; the two energy read-outs sit inside
// the stereo pictures and are placed with them.
const EntryRow kEntries[] = {
    {TextBox::Text1, 8760, 7680, 975, 330, 14.25, kDarkBlue},
    {TextBox::Text2, 12600, 6960, 975, 315, 14.25, kDarkBlue},
    {TextBox::Text3, 12600, 7320, 975, 330, 14.25, kDarkBlue},
    {TextBox::Text4, 12600, 7680, 975, 330, 14.25, kDarkBlue},
    {TextBox::Text6, 7800, 9960, 975, 330, 14.25, Qt::black},
    {TextBox::Text5, 13320, 1200, 1095, 330, 14.25, Qt::black},
    {TextBox::Text10, 13320, 2040, 1095, 315, 14.25, Qt::black},
    {TextBox::Text7, 13320, 3960, 1095, 315, 14.25, Qt::black},
    {TextBox::Text8, 13320, 4800, 1095, 315, 14.25, Qt::black},
    {TextBox::Text9, 13320, 5640, 1095, 315, 14.25, Qt::black},
};

enum class Face { Japanese, Serif };

struct LabelRow {
  const char* Name;
  const char* Caption;
  int Left, Top, Width, Height;
  double Points = 11.25;
  QColor Colour = Qt::black;
  Qt::Alignment Alignment = Qt::AlignLeft;
  Face Typeface = Face::Japanese;
  // The edge that a caption needing more room grows from; none: as aligned.
  Qt::Alignment Grow = {};
};

constexpr Qt::Alignment kCentred = Qt::AlignHCenter;

QString Translated(const char* caption) { return QCoreApplication::translate("Form2", caption); }

// The headings left of the tube entries grow leftwards, keeping their gap
// to the entry.
constexpr Qt::Alignment kBeforeEntry = Qt::AlignRight;

const LabelRow kLabels[] = {
    {"Label29", QT_TRANSLATE_NOOP("Form2", " 入射Ｘ線スペクトル"), 1980, 10560, 2685, 420, 14.25, Qt::black, kCentred},
    {"Label14", QT_TRANSLATE_NOOP("Form2", "入射光子総数"), 13080, 840, 1350, 345},
    {"Label16", QT_TRANSLATE_NOOP("Form2", "個"), 14520, 1200, 225, 345},
    {"Label31", QT_TRANSLATE_NOOP("Form2", "透過１次光子"), 13200, 1680, 1365, 345, 11.25, Qt::black, kCentred},
    {"Label32", QT_TRANSLATE_NOOP("Form2", "個"), 14520, 2040, 225, 345},
    {"Label28", QT_TRANSLATE_NOOP("Form2", "被照射体内での"), 13080, 2880, 1605, 345, 11.25, kDarkBlue, kCentred},
    {"Label21", QT_TRANSLATE_NOOP("Form2", "相互作用回数"), 13320, 3165, 1365, 345, 11.25, kDarkBlue, kCentred},
    {"Label23", QT_TRANSLATE_NOOP("Form2", "光電効果"), 13200, 3600, 915, 345, 11.25, Qt::black, kCentred},
    {"Label25", QT_TRANSLATE_NOOP("Form2", "回"), 14520, 3960, 255, 345, 11.25, Qt::black, kCentred},
    {"Label22", QT_TRANSLATE_NOOP("Form2", "干渉性散乱"), 13200, 4440, 1155, 345, 11.25, Qt::black, kCentred},
    {"Label26", QT_TRANSLATE_NOOP("Form2", "回"), 14520, 4800, 255, 345, 11.25, Qt::black, kCentred},
    {"Label24", QT_TRANSLATE_NOOP("Form2", "非干渉性散乱"), 13200, 5280, 1365, 345, 11.25, Qt::black, kCentred},
    {"Label27", QT_TRANSLATE_NOOP("Form2", "回"), 14520, 5640, 255, 345, 11.25, Qt::black, kCentred},
    // Grows to the right: to its left lies the panel's edge.
    {"Label5", QT_TRANSLATE_NOOP("Form2", "照 射 条 件"), 6840, 6480, 1605, 465, 15.75, kBlue, kCentred, Face::Japanese,
     Qt::AlignLeft},
    {"Label10", QT_TRANSLATE_NOOP("Form2", "ターゲット角度 = 12°"), 7560, 6960, 2295, 345},
    {"Label1_0", QT_TRANSLATE_NOOP("Form2", "整流方式 = 定電圧波形"), 7560, 7320, 2370, 345, 11.25, Qt::black,
     kCentred},
    {"Label1_1", QT_TRANSLATE_NOOP("Form2", "Ｘ線管電圧"), 7560, 7680, 1140, 345, 11.25, Qt::black, kCentred,
     Face::Japanese, kBeforeEntry},
    {"Label6", QT_TRANSLATE_NOOP("Form2", "kV"), 9825, 7680, 315, 285, 12, Qt::black, kCentred, Face::Serif},
    {"Label2_1", QT_TRANSLATE_NOOP("Form2", "固有ろ過"), 11520, 6960, 915, 345, 11.25, Qt::black, kCentred,
     Face::Japanese, kBeforeEntry},
    {"Label7", QT_TRANSLATE_NOOP("Form2", "mmAl"), 13725, 6960, 555, 285, 12, Qt::black, kCentred, Face::Serif},
    {"Label3", QT_TRANSLATE_NOOP("Form2", "Alフィルタ"), 11415, 7320, 1110, 345, 11.25, Qt::black, kCentred,
     Face::Japanese, kBeforeEntry},
    {"Label8", QT_TRANSLATE_NOOP("Form2", "mmAl"), 13725, 7320, 555, 285, 12, Qt::black, kCentred, Face::Serif},
    {"Label4", QT_TRANSLATE_NOOP("Form2", "Cuフィルタ"), 11370, 7680, 1200, 345, 11.25, Qt::black, kCentred,
     Face::Japanese, kBeforeEntry},
    {"Label9", QT_TRANSLATE_NOOP("Form2", "mmCu"), 13680, 7680, 615, 285, 12, Qt::black, kCentred, Face::Serif},
    {"Label13", QT_TRANSLATE_NOOP("Form2", "焦点-被射体間距離 FSD = 80cm"), 8280, 8160, 3360, 345},
    {"Label12", QT_TRANSLATE_NOOP("Form2", "照射野サイズ 20×20cm at FSD"), 8280, 8520, 3300, 345},
    {"Label11", QT_TRANSLATE_NOOP("Form2", "ファントム 30×30×20cm  ICRU 軟部組織"), 8280, 8880, 4380, 345},
    {"Label19", QT_TRANSLATE_NOOP("Form2", "１クリック当たりの入射光子数"), 6600, 9480, 3375, 360, 12, kBlue, kCentred},
    {"Label30", QT_TRANSLATE_NOOP("Form2", "↓"), 6960, 9840, 405, 615, 20.25},
    {"Label20", QT_TRANSLATE_NOOP("Form2", "個"), 8880, 9960, 255, 360, 12, Qt::black, kCentred},
    {"Label33", QT_TRANSLATE_NOOP("Form2", "光子のトレース速度"), 11280, 9480, 2160, 360, 12, kBlue},
};

// The colour legend of the three kinds of track, over the chart.
struct LegendRow {
  const char* Name;
  const char* Caption;
  int Left, Width;
  QColor Colour;
  Qt::Alignment Alignment;
};
const LegendRow kLegend[] = {
    {"Label15", QT_TRANSLATE_NOOP("Form2", " 入射一次線 "), 120, 1785, QColor(255, 0, 0), kCentred},
    {"Label17", QT_TRANSLATE_NOOP("Form2", " 非干渉性散乱線 "), 2040, 2250, QColor(255, 255, 0), kCentred},
    {"Label18", QT_TRANSLATE_NOOP("Form2", " 干渉性散乱線 "), 4440, 1950, QColor(0, 255, 0), Qt::AlignRight},
};

// Two-pixel edges that make the two right-hand panels look sunken.
struct EdgeRow {
  const char* Name;
  int X1, Y1, X2, Y2;
  bool Lit;  // white; else grey
};
const EdgeRow kEdges[] = {
    {"Line5", 12840, 720, 15000, 720, false},  {"Line8", 12840, 720, 12840, 6240, false},
    {"Line1", 6480, 6360, 15000, 6360, false}, {"Line2", 6480, 6360, 6480, 9360, false},
    {"Line6", 12840, 6240, 15000, 6240, true}, {"Line7", 15000, 6240, 15000, 720, true},
    {"Line4", 6480, 9360, 15000, 9360, true},  {"Line3", 15000, 9360, 15000, 6360, true},
};

}  // namespace

Form2::Form2(ProgramHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      hooks_(std::move(hooks)) {
  setObjectName("Form2");
  setWindowTitle(Translated(QT_TRANSLATE_NOOP("Form2", "  Quentra  ( Monte Carlo Simulation )")));
  setWindowIcon(ProgramIcon());
  setFixedSize(TwipsToPixels(15150), TwipsToPixels(11085));
  SetGround(this, kFormGrey);
  setFont(JapaneseFont(11.25));

  BuildPanelEdges();
  BuildDrawingSurfaces();
  BuildEntries();
  BuildButtons();
  BuildLabels();
  ReturnPressesButtons(*this);

  state_.View.Words = TranslatedDisplayWords();
  ConnectView(state_.View, *this, *this, clock_, *pictures_[1], *pictures_[2], *pictures_[3]);
}

void Form2::BuildDrawingSurfaces() {
  struct Row {
    int N;
    QRect Rect;
    QColor Ground, Text;
    UserScale Scale;
  };
  const Row rows[] = {
      {1, TwipRect(120, 0, 6255, 6255), kPictureGrey, Qt::white, kPicture1Scale},
      {2, TwipRect(6480, 0, 6255, 6255), kPictureGrey, Qt::white, kPicture2Scale},
      {3, TwipRect(120, 6720, 6255, 3735), kFormGrey, Qt::black, kPicture3Scale},
  };
  for (const Row& row : rows) {
    auto* box = new PictureBox(row.Rect.size(), row.Ground, row.Text, SerifFont(14.25), this);
    box->setObjectName(QStringLiteral("Picture%1").arg(row.N));
    box->move(row.Rect.topLeft());
    ApplyScale(*box, row.Scale);
    pictures_[static_cast<std::size_t>(row.N)] = box;
  }

  auto* note = new QLabel(this);
  note->setObjectName("Picture4");
  note->setGeometry(TwipRect(13560, 120, 480, 480));
  SetGround(note, kFormGrey);
  note->setPixmap(QPixmap::fromImage(NoteSheetImage()));
  note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Form2::BuildEntries() {
  for (const EntryRow& row : kEntries) {
    auto* entry = new SunkenLineEdit(row.Colour, SerifFont(row.Points), this);
    entry->setObjectName(QStringLiteral("Text%1").arg(static_cast<int>(row.Box)));
    entry->setGeometry(TwipRect(row.Left, row.Top, row.Width, row.Height));
    entries_[static_cast<std::size_t>(row.Box)] = entry;
  }
  // The energy read-outs, placed in the pictures' client areas.
  struct ReadOut {
    TextBox Box;
    int Picture, Left;
  };
  for (const ReadOut& r : {ReadOut{TextBox::Text14, 1, 2040}, ReadOut{TextBox::Text13, 2, 2160}}) {
    PictureBox* picture = pictures_[static_cast<std::size_t>(r.Picture)];
    auto* entry = new SunkenLineEdit(Qt::black, SerifFont(18), picture);
    entry->setObjectName(QStringLiteral("Text%1").arg(static_cast<int>(r.Box)));
    entry->setGeometry(TwipRect(r.Left, 120, 1935, 450).translated(PictureBox::kBorder, PictureBox::kBorder));
    entries_[static_cast<std::size_t>(r.Box)] = entry;
  }
}

void Form2::BuildButtons() {
  struct Row {
    const char* Name;
    const char* Caption;
    int Left, Width;
    void (*Operation)(RunState&);
  };
  const Row rows[] = {
      {"Command1", QT_TRANSLATE_NOOP("Form2", "Start"), 6600, 1935, &Start},
      {"Command4", QT_TRANSLATE_NOOP("Form2", "Clear"), 8880, 1455, &Clear},
      {"Command3", QT_TRANSLATE_NOOP("Form2", "Reset"), 11400, 1455, &Reset},
      {"Command2", QT_TRANSLATE_NOOP("Form2", "Exit"), 13680, 1335, &Exit},
  };
  for (const Row& row : rows) {
    auto* button = new ClassicButton(Translated(row.Caption), kButtonYellow, this);
    button->setObjectName(row.Name);
    button->setFont(SerifFont(15.75));
    button->setGeometry(TwipRect(row.Left, 10500, row.Width, 495));
    connect(button, &QPushButton::clicked, this, [this, op = row.Operation] { Operate(op); });
    if (row.Operation == &Start) startButton_ = button;
  }

  auto* frame = new QFrame(this);
  frame->setObjectName("Frame1");
  QRect frameRect = TwipRect(10800, 9750, 3615, 615);
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  SetGround(frame, kFormGrey);
  const char* const captions[] = {QT_TRANSLATE_NOOP("Form2", "高速"), QT_TRANSLATE_NOOP("Form2", "中速"),
                                  QT_TRANSLATE_NOOP("Form2", "低速")};
  // An option whose caption needs more room grows to the right and moves
  // the ones after it along, keeping the layout's gap; the frame grows with
  // them.
  const int gap = TwipsToPixels(1080 - 855);
  int nextLeft = 0;
  for (int speed = 1; speed <= 3; ++speed) {
    auto* option = new QRadioButton(Translated(captions[speed - 1]), frame);
    option->setObjectName(QStringLiteral("Option%1").arg(speed));
    option->setFont(JapaneseFont(12));
    QRect r = TwipRect(240 + 1080 * (speed - 1), 240, 855, 255);
    r.moveLeft(std::max(r.left(), nextLeft));
    r.setWidth(std::max(r.width(), option->sizeHint().width()));
    option->setGeometry(r);
    nextLeft = r.right() + 1 + gap;
    connect(option, &QRadioButton::clicked, this, [this, speed] { SetTraceSpeed(state_, speed); });
    options_[static_cast<std::size_t>(speed)] = option;
  }
  const int margin = TwipsToPixels(240);
  frameRect.setWidth(std::max(frameRect.width(), options_[3]->geometry().right() + 1 + margin));
  frame->setGeometry(frameRect);
}

void Form2::BuildLabels() {
  for (const LegendRow& row : kLegend) {
    auto* label = new BorderedLabel(Translated(row.Caption), kLegendGrey, this);
    PlaceLabel(label, row.Name, TwipRect(row.Left, 6240, row.Width, 480), JapaneseFont(14.25), row.Colour,
               row.Alignment);
  }
  // Inside the counters panel's edges. A heading there that would run over
  // them is set a little smaller, down to a point and a half, as the panel
  // cannot grow.
  const QRect counters(QPoint(TwipsToPixels(12840) + 2, TwipsToPixels(720) + 2),
                       QPoint(TwipsToPixels(15000) - 1, TwipsToPixels(6240) - 1));
  for (const LabelRow& row : kLabels) {
    const QRect rect = TwipRect(row.Left, row.Top, row.Width, row.Height);
    auto* label = new QLabel(Translated(row.Caption), this);
    for (double points = row.Points;; points -= 0.75) {
      const QFont font = row.Typeface == Face::Serif ? SerifFont(points) : JapaneseFont(points);
      PlaceLabel(label, row.Name, rect, font, row.Colour, row.Alignment, row.Grow);
      if (!counters.contains(rect) || counters.contains(label->geometry()) || points <= row.Points - 1.5) break;
    }
  }
}

void Form2::BuildPanelEdges() {
  // Created first, so that they lie under every control; the white edges
  // after the grey ones, so that they own the shared corners.
  for (const EdgeRow& row : kEdges) {
    const int x1 = TwipsToPixels(std::min(row.X1, row.X2)), x2 = TwipsToPixels(std::max(row.X1, row.X2));
    const int y1 = TwipsToPixels(std::min(row.Y1, row.Y2)), y2 = TwipsToPixels(std::max(row.Y1, row.Y2));
    auto* edge = new QWidget(this);
    edge->setObjectName(row.Name);
    edge->setGeometry(QRect(QPoint(x1, y1), QPoint(x2 + 1, y2 + 1)));
    SetGround(edge, row.Lit ? QColor(Qt::white) : QColor(128, 128, 128));
  }
}

namespace {

// The scaled layout's stand-in in the view's scene. Tab and Shift+Tab go
// round the layout's controls as they do in the window unscaled: at the
// end of the chain the scene has no other item to go on to, so the focus
// would leave every control; here it comes round to the other end.
class WrappingProxy : public QGraphicsProxyWidget {
 protected:
  bool focusNextPrevChild(bool next) override {
    QWidget* layout = widget();
    if (!layout) return QGraphicsProxyWidget::focusNextPrevChild(next);
    QWidget* const from = layout->focusWidget() ? layout->focusWidget() : layout;
    QWidget* w = from;
    // The chain is a ring of the layout's widgets: once round at most.
    const qsizetype most = layout->findChildren<QWidget*>().size() + 1;
    for (qsizetype i = 0; i < most; ++i) {
      w = next ? w->nextInFocusChain() : w->previousInFocusChain();
      if (w == from) break;
      if (w != layout && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
          w->isVisibleTo(layout)) {
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
      }
    }
    return QGraphicsProxyWidget::focusNextPrevChild(next);
  }
};

}  // namespace

double Form2::FitInto(const QSize& room) {
  const double scale = FitScale(size(), room);
  if (scale >= 1 || layout_) return layout_ ? scaledView_->transform().m11() : 1.0;
  const QSize full = size();
  // The layout moves, as it is, onto a widget of its own that the view
  // draws scaled. It has no parent (the view's proxy owns it): a child
  // window would make this window native before it is placed, and the
  // window manager would then take its position for the client area's.
  layout_ = new QWidget(nullptr);
  layout_->setObjectName("Form2Layout");
  layout_->setFont(font());
  layout_->setPalette(palette());
  layout_->setAutoFillBackground(autoFillBackground());
  layout_->setFixedSize(full);
  // Moving the controls makes the focus chain anew in the order they move;
  // Tab must keep the order it has in the window.
  QList<QWidget*> chain;
  const qsizetype widgets = findChildren<QWidget*>().size();
  for (QWidget* w = nextInFocusChain(); w != this && chain.size() < widgets; w = w->nextInFocusChain()) chain << w;
  for (QObject* child : QObjectList(children())) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w == layout_ || w->isWindow()) continue;
    const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    w->setParent(layout_);
    w->setVisible(!hidden);
  }

  for (qsizetype i = 0; i + 1 < chain.size(); ++i)
    if (layout_->isAncestorOf(chain[i]) && layout_->isAncestorOf(chain[i + 1]))
      QWidget::setTabOrder(chain[i], chain[i + 1]);

  scaledView_ = new QGraphicsView(this);
  scaledView_->setObjectName("Form2View");
  auto* scene = new QGraphicsScene(QRectF(QPointF(), QSizeF(full)), scaledView_);
  auto* proxy = new WrappingProxy;
  proxy->setWidget(layout_);
  scene->addItem(proxy);
  scaledView_->setScene(scene);
  scaledView_->setFrameShape(QFrame::NoFrame);
  scaledView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scaledView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scaledView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scaledView_->setRenderHints(QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  scaledView_->setBackgroundBrush(kFormGrey);
  scaledView_->setTransform(QTransform::fromScale(scale, scale));
  const QSize shown(static_cast<int>(full.width() * scale), static_cast<int>(full.height() * scale));
  scaledView_->setGeometry(QRect(QPoint(), shown));
  setFixedSize(shown);
  return scale;
}

QWidget* Form2::Control(const QString& name) const {
  const QWidget* root = layout_ ? layout_ : this;
  return root->findChild<QWidget*>(name);
}

QRect Form2::WhereShown(const QWidget& control) const {
  if (!layout_) return {control.mapTo(this, QPoint()), control.size()};
  const QRectF inLayout(control.mapTo(layout_, QPoint()), QSizeF(control.size()));
  const QGraphicsProxyWidget* proxy = layout_->graphicsProxyWidget();
  return scaledView_->mapFromScene(proxy->mapToScene(inLayout)).boundingRect();
}

bool Form2::LoadSimulation() {
  try {
    Load(state_);
    return true;
  } catch (const DataFileError& error) {
    hooks_.Fail(nullptr, DataFileDamagedMessage(state_.SetUp.DataDirectory, error));
    hooks_.EndProgram(1);
    return false;
  }
}

void Form2::Operate(void (*operation)(RunState&)) {
  // An exception must not unwind through the event loop (nor through the
  // batches that wait in it): a batch that cannot go on ends the program
  // here, as a data file that cannot be read does.
  try {
    operation(state_);
  } catch (const SamplingError& error) {
    hooks_.Fail(this, SimulationStoppedMessage(error.what()));
    hooks_.EndProgram(1);
  }
}

QLineEdit& Form2::Entry(TextBox box) const { return *entries_[static_cast<std::size_t>(box)]; }

namespace {
constexpr TextBox kTubeBoxes[] = {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4};
}

TubeReadings Form2::ReadTubeEntries() const {
  TubeReadings tube;
  for (std::size_t i = 0; i < tube.size(); ++i) tube[i] = EntryReading::Of(GetText(kTubeBoxes[i]));
  return tube;
}

void Form2::SetTubeEntry(TubeEntry entry, const std::string& text) {
  SetText(kTubeBoxes[static_cast<std::size_t>(entry)], text);
}

void Form2::EnableTubeEntries(bool enabled) {
  for (TextBox box : kTubeBoxes) SetEnabled(box, enabled);
}

double Form2::ReadPhotonsPerStart() const { return TextToNumber(GetText(TextBox::Text6)); }

void Form2::SetPhotonsPerStart(const std::string& text) { SetText(TextBox::Text6, text); }

void Form2::ShowCount(Counter counter, std::int64_t value) {
  static constexpr TextBox kBoxes[] = {TextBox::Text5, TextBox::Text10, TextBox::Text7, TextBox::Text8, TextBox::Text9};
  SetText(kBoxes[static_cast<std::size_t>(counter)], NumberToText(value));
}

void Form2::ShowEnergy(const std::string& text) {
  SetText(TextBox::Text13, text);
  SetText(TextBox::Text14, text);
}

std::string Form2::GetText(TextBox box) const { return Entry(box).text().toStdString(); }

// A text longer than its box shows its start: setText leaves the cursor at
// the end, and the box scrolls to keep the cursor in view.
void Form2::SetText(TextBox box, const std::string& text) {
  QLineEdit& entry = Entry(box);
  entry.setText(QString::fromStdString(text));
  entry.setCursorPosition(0);
}

void Form2::SetEnabled(TextBox box, bool enabled) {
  QLineEdit& entry = Entry(box);
  // Locked, the box can no longer be scrolled by hand: show the start.
  if (!enabled) {
    entry.deselect();
    entry.setCursorPosition(0);
  }
  entry.setEnabled(enabled);
}

void Form2::SelectSpeedOption(int speed) {
  if (speed >= 1 && speed <= 3) options_[static_cast<std::size_t>(speed)]->setChecked(true);
}

void Form2::RefuseTubeSettings(const TubeRefusal& refusal) {
  hooks_.Warn(this, TubeRefusalMessage(refusal));
  QLineEdit& entry = Entry(kTubeBoxes[static_cast<std::size_t>(refusal.Entry)]);
  entry.setFocus(Qt::OtherFocusReason);
  entry.selectAll();
}

void Form2::Yield() { QCoreApplication::processEvents(); }

void Form2::EndProgram() { hooks_.EndProgram(0); }

void Form2::closeEvent(QCloseEvent* event) {
  event->ignore();
  hooks_.EndProgram(0);
}

}  // namespace quentra::desktop
