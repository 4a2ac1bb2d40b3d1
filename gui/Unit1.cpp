#include "Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "CommandTable.h"
#include "Convert.h"
#include "Errors.h"
#include "LogView.h"
#include "Switches.h"

namespace {

QFont FontWithFallback(const char* family, int pixels, QFont::StyleHint hint) {
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(pixels);
  font.setStyleHint(hint);
  if (hint == QFont::TypeWriter) font.setFixedPitch(true);
  return font;
}

template <typename W>
W* Place(QWidget* parent, const char* name, int left, int top, int width, int height) {
  W* w = new W(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(left, top, width, height);
  return w;
}

// A label keeps its place; where the fallback font is wider than the design
// font it may grow into the free room on its right, and where even that is
// too little its font shrinks a little, so no caption is cut.
QLabel* PlaceLabel(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height,
                   int room, const QFont& font) {
  QLabel* label = Place<QLabel>(parent, name, left, top, width, height);
  label->setText(QString::fromLatin1(caption));
  QFont fitted = font;
  while (QFontMetrics(fitted).horizontalAdvance(label->text()) > room && fitted.pixelSize() > 8)
    fitted.setPixelSize(fitted.pixelSize() - 1);
  label->setFont(fitted);
  int wanted = QFontMetrics(fitted).horizontalAdvance(label->text());
  if (wanted > width) label->resize(std::min(wanted, room), height);
  return label;
}

QPushButton* PlaceButton(QWidget* parent, std::string_view name, std::string_view caption, int left, int top) {
  QPushButton* button = Place<QPushButton>(parent, std::string(name).c_str(), left, top, 75, 21);
  button->setText(QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
  // Enter, like the space bar, clicks the focused button.
  button->setAutoDefault(true);
  return button;
}

QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ToStd(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

TForm1::TForm1(std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent), arguments_(std::move(arguments)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Tabulatrix  10.01.2006"));
  setFont(FontWithFallback("MS Sans Serif", 11, QFont::SansSerif));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // The client area of the 805 x 355 window with its frame and caption.
  setFixedSize(797, 325);
  move(182, 184);

  const QFont labelFont = font();
  Label1 = PlaceLabel(this, "Label1", "Input-File:", 8, 8, 46, 13, 55, labelFont);
  Label4 = PlaceLabel(this, "Label4", "Output-File:", 8, 40, 54, 13, 55, labelFont);
  Label5 = PlaceLabel(this, "Label5", "(optional)", 16, 56, 36, 10, 46, FontWithFallback("MS Serif", 8, QFont::Serif));
  Label2 = PlaceLabel(this, "Label2", "Spaces:", 8, 72, 39, 13, 63, labelFont);
  Label3 = PlaceLabel(this, "Label3", "Values/Line:", 8, 96, 60, 13, 63, labelFont);

  Edit_InputFile = Place<QLineEdit>(this, "Edit_InputFile", 64, 8, 273, 21);
  Edit_OutputFile = Place<QLineEdit>(this, "Edit_OutputFile", 64, 40, 273, 21);
  Edit_Einruecken = Place<QLineEdit>(this, "Edit_Einruecken", 72, 72, 33, 21);
  Edit_Einruecken->setText(QStringLiteral("10"));
  Edit_ValuePerLine = Place<QLineEdit>(this, "Edit_ValuePerLine", 72, 96, 33, 21);
  Edit_ValuePerLine->setText(QStringLiteral("16"));

  Button_OpenFile = Place<QPushButton>(this, "Button_OpenFile", 344, 8, 41, 21);
  Button_OpenFile->setText(QStringLiteral("Open"));
  Button_OpenFile->setAutoDefault(true);
  CheckBox_Overwrite = Place<QCheckBox>(this, "CheckBox_Overwrite", 344, 40, 73, 17);
  CheckBox_Overwrite->setText(QStringLiteral("Overwrite"));

  // One button a command, from the command table; a click goes to the
  // handler named after the button (Button_Bin2PasClick ...).
  for (const CommandInfo& c : Commands()) {
    QPushButton* button = PlaceButton(this, c.buttonName, c.buttonCaption, c.buttonLeft, c.buttonTop);
    const QByteArray handler = QByteArray(c.buttonName.data(), static_cast<qsizetype>(c.buttonName.size())) + "Click";
    connect(button, &QPushButton::clicked, this, [this, handler] {
      [[maybe_unused]] bool found = QMetaObject::invokeMethod(this, handler.constData());
      Q_ASSERT(found);
    });
  }
  Button_Bin2Pas = findChild<QPushButton*>(QStringLiteral("Button_Bin2Pas"));
  Button_Mhx2Pas = findChild<QPushButton*>(QStringLiteral("Button_Mhx2Pas"));
  Button_Bin2c = findChild<QPushButton*>(QStringLiteral("Button_Bin2c"));
  Button_Mhx2c = findChild<QPushButton*>(QStringLiteral("Button_Mhx2c"));
  Button_Mhx2Bin = findChild<QPushButton*>(QStringLiteral("Button_Mhx2Bin"));
  Button_Help = PlaceButton(this, "Button_Help", "Help", 712, 8);
  Button_Close = PlaceButton(this, "Button_Close", "Close", 712, 32);

  Memo1 = Place<LogView>(this, "Memo1", 112, 72, 681, 249);
  Memo1->setFont(FontWithFallback("Courier New", 11, QFont::TypeWriter));
  state_.Log = Memo1;

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  // "*" and not "*.*": on Linux many files have no dot in their name.
  OpenDialog1->setNameFilters({QStringLiteral("All (*)"), QStringLiteral("Bin (*.bin)"), QStringLiteral("Mhx (*.mhx)")});

  QWidget* tabOrder[] = {Button_Close,   Button_Help,     Button_Bin2Pas,  Button_Mhx2Pas,   Button_Bin2c,
                         Button_Mhx2c,   Button_Mhx2Bin,  Button_OpenFile, CheckBox_Overwrite, Memo1,
                         Edit_InputFile, Edit_OutputFile, Edit_Einruecken, Edit_ValuePerLine};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
  Button_Close->setFocus();

  connect(Button_OpenFile, &QPushButton::clicked, this, &TForm1::Button_OpenFileClick);
  // toggled, not clicked: the flag follows the box however its state changes.
  connect(CheckBox_Overwrite, &QCheckBox::toggled, this, &TForm1::CheckBox_OverwriteClick);
  connect(Button_Help, &QPushButton::clicked, this, &TForm1::Button_HelpClick);
  connect(Button_Close, &QPushButton::clicked, this, &TForm1::Button_CloseClick);

  reportError_ = [this](const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tabulatrix"), message, QMessageBox::Ok, this);
    box.exec();
  };
}

bool TForm1::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(event);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Where no activation ever comes (no window manager, offscreen), start-up
  // runs once the event loop is idle after the first show.
  if (!startupDone_) QTimer::singleShot(0, this, &TForm1::FormActivate);
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

void TForm1::FormActivate() {
  if (startupDone_) return;
  startupDone_ = true;
  Guarded([this] { StartupSequence(); });
}

void TForm1::FormClose() {
  Memo1->Clear();
  state_.OutputLines = std::make_shared<TextLines>();
}

void TForm1::StartupSequence() {
  state_.OutputLines = std::make_shared<TextLines>();
  state_.OverwriteFlag = false;
  state_.ArrayName = "My_Array";
  Memo1->Clear();
  if (arguments_.empty()) return;
  const SwitchResult switches = ParseSwitches(arguments_);
  ReadSettings();
  ApplySwitches(switches, state_);
  Edit_InputFile->setText(FromStd(state_.Settings.InputFile));
  Edit_OutputFile->setText(FromStd(state_.Settings.OutputFile));
  Edit_Einruecken->setText(FromStd(state_.Settings.Spaces));
  Edit_ValuePerLine->setText(FromStd(state_.Settings.ValuesPerLine));
  CheckBox_Overwrite->setChecked(state_.OverwriteFlag);
  if (switches.Help) {
    do_help();
    // Kept below the help text, so the user sees which argument was wrong.
    for (const std::string& arg : switches.WrongParameters) Memo1->Append(WrongParameterLine(arg));
    return;
  }
  ReadSettings();
  const bool ok = RunCommand(state_, switches.SelectedCommand);
  if (switches.Close) {
    // A build script must see the failure the log shows.
    exitStatus_ = ok ? 0 : 1;
    close();
  }
}

void TForm1::ReadSettings() {
  state_.Settings.InputFile = ToStd(Edit_InputFile->text());
  state_.Settings.OutputFile = ToStd(Edit_OutputFile->text());
  state_.Settings.Spaces = ToStd(Edit_Einruecken->text());
  state_.Settings.ValuesPerLine = ToStd(Edit_ValuePerLine->text());
}

bool TForm1::RunCoreCommand(bool (*command)(State&)) {
  ReadSettings();
  return command(state_);
}

void TForm1::do_Bin2Pas() { RunCoreCommand(::do_Bin2Pas); }
void TForm1::do_Bin2c() { RunCoreCommand(::do_Bin2c); }
void TForm1::do_Mhx2Pas() { RunCoreCommand(::do_Mhx2Pas); }
void TForm1::do_Mhx2c() { RunCoreCommand(::do_Mhx2c); }
void TForm1::do_Mhx2bin() { RunCoreCommand(::do_Mhx2bin); }
void TForm1::do_help() { ::do_help(*Memo1); }

void TForm1::Guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    reportError_(FromStd(WithFullStop(ErrorMessage(e))));
  } catch (...) {
    reportError_(QStringLiteral("Unknown error."));
  }
}

void TForm1::Button_OpenFileClick() {
  Guarded([this] {
    OpenDialog1->setDirectory(QDir::currentPath());
    if (!lastDialogName_.isEmpty()) OpenDialog1->selectFile(lastDialogName_);
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    const QStringList files = OpenDialog1->selectedFiles();
    if (files.isEmpty()) return;
    Edit_InputFile->setText(QDir::toNativeSeparators(files.first()));
    lastDialogName_ = QFileInfo(files.first()).fileName();
  });
}

void TForm1::CheckBox_OverwriteClick() { state_.OverwriteFlag = CheckBox_Overwrite->isChecked(); }
void TForm1::Button_Bin2PasClick() { Guarded([this] { do_Bin2Pas(); }); }
void TForm1::Button_Mhx2PasClick() { Guarded([this] { do_Mhx2Pas(); }); }
void TForm1::Button_Bin2cClick() { Guarded([this] { do_Bin2c(); }); }
void TForm1::Button_Mhx2cClick() { Guarded([this] { do_Mhx2c(); }); }
void TForm1::Button_Mhx2BinClick() { Guarded([this] { do_Mhx2bin(); }); }
void TForm1::Button_HelpClick() { Guarded([this] { do_help(); }); }
void TForm1::Button_CloseClick() { close(); }
