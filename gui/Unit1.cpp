#include "Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QAbstractItemView>
#include <QGridLayout>
#include <QIcon>
#include <QScreen>
#include <QSpacerItem>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "LogView.h"
#include "base/Errors.h"
#include "session/Catalog.h"
#include "session/Help.h"
#include "session/Session.h"

namespace {

// The design's fonts are rarely installed; these have the same metrics, so
// every caption keeps the size it was drawn for. Used only where the design
// font is missing.
void InstallFontSubstitutes() {
  static const bool installed = [] {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    return true;
  }();
  (void)installed;
}

// Shown while a command runs, since the window does not answer then.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};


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
// font it may grow into the free room on its right, short of the field by a
// pixel. Where even that is too little, its font takes the largest size that
// fits; letters never move closer, so none run together. Widths are measured
// without horizontal hinting, so that they hold at every scale.
QLabel* PlaceLabel(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height,
                   int room, const QFont& font) {
  QLabel* label = Place<QLabel>(parent, name, left, top, width, height);
  label->setText(QString::fromLatin1(caption));
  QFont fitted = font;
  fitted.setHintingPreference(QFont::PreferVerticalHinting);
  const int fits = room - 1;
  auto wanted = [&] { return QFontMetricsF(fitted).horizontalAdvance(label->text()); };
  while (wanted() > fits && fitted.pixelSize() > 6) fitted.setPixelSize(fitted.pixelSize() - 1);
  label->setFont(fitted);
  const int needed = static_cast<int>(std::ceil(wanted()));
  if (needed > width) label->resize(std::min(needed, fits), height);
  return label;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const char* caption, int left, int top) {
  QPushButton* button = Place<QPushButton>(parent, name, left, top, 75, 21);
  button->setText(QString::fromLatin1(caption));
  // Enter, like the space bar, clicks the focused button.
  button->setAutoDefault(true);
  return button;
}

std::string ToStd(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

namespace {

// The command buttons: where each sits and what a click runs. A command of
// the core's table without a row here has no button.
struct CommandButton {
  const char* command;  // its switch
  const char* name;
  const char* caption;
  int left;
  int top;
  QPushButton* TForm1::*button;
  void (TForm1::*click)();
};

const CommandButton kCommandButtons[] = {
    {"-bin2pas", "Button_Bin2Pas", "Bin2Pas", 432, 8, &TForm1::Button_Bin2Pas, &TForm1::Button_Bin2PasClick},
    {"-mhx2pas", "Button_Mhx2Pas", "Mhx2Pas", 432, 32, &TForm1::Button_Mhx2Pas, &TForm1::Button_Mhx2PasClick},
    {"-bin2c", "Button_Bin2c", "Bin2c", 520, 8, &TForm1::Button_Bin2c, &TForm1::Button_Bin2cClick},
    {"-mhx2c", "Button_Mhx2c", "Mhx2c", 520, 32, &TForm1::Button_Mhx2c, &TForm1::Button_Mhx2cClick},
    {"-mhx2bin", "Button_Mhx2Bin", "Mhx2Bin", 608, 8, &TForm1::Button_Mhx2Bin, &TForm1::Button_Mhx2BinClick},
};

}  // namespace

TForm1::TForm1(std::vector<std::string> arguments, QWidget* parent)
    : TForm1(Catalog::Standard(), std::move(arguments), parent) {}

TForm1::TForm1(const Catalog& catalog, std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent), catalog_(catalog), arguments_(std::move(arguments)) {
  InstallFontSubstitutes();
  setObjectName(QStringLiteral("Form1"));
  setWindowIcon(ProgramIcon());
  setWindowTitle(QStringLiteral("Tabulatrix  10.01.2006"));
  setFont(FontWithFallback("MS Sans Serif", 11, QFont::SansSerif));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // The client area of the 805 x 355 window with its frame and caption.
  setFixedSize(797, 325);
  // A window of fixed size: no maximize button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // Files dragged from a file manager: onto either file field, or anywhere
  // else for Input-File.
  setAcceptDrops(true);
  move(kDesignPosition);

  PlaceLabelsAndFields();
  PlaceButtons();
  Memo1 = Place<LogView>(this, "Memo1", 112, 72, 681, 249);
  Memo1->setFont(FontWithFallback("Courier New", 11, QFont::TypeWriter));
  SetUpOpenDialog();

  QWidget* tabOrder[] = {Button_Close,   Button_Help,     Button_Bin2Pas,  Button_Mhx2Pas,   Button_Bin2c,
                         Button_Mhx2c,   Button_Mhx2Bin,  Button_OpenFile, CheckBox_Overwrite, Memo1,
                         Edit_InputFile, Edit_OutputFile, Edit_Einruecken, Edit_ValuePerLine};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
  Button_Close->setFocus();

  reportError_ = [this](const QString& message, const QString& fileName) {
    MakeErrorBox(this, message, fileName)->exec();
  };
}

void TForm1::PlaceLabelsAndFields() {
  const QFont labelFont = font();
  Label1 = PlaceLabel(this, "Label1", "Input-File:", 8, 8, 46, 13, 55, labelFont);
  Label4 = PlaceLabel(this, "Label4", "Output-File:", 8, 40, 54, 13, 55, labelFont);
  Label5 = PlaceLabel(this, "Label5", "(optional)", 16, 56, 36, 10, 46, FontWithFallback("MS Serif", 8, QFont::Serif));
  Label2 = PlaceLabel(this, "Label2", "Spaces:", 8, 72, 39, 13, 63, labelFont);
  Label3 = PlaceLabel(this, "Label3", "Values/Line:", 8, 96, 60, 13, 63, labelFont);

  Edit_InputFile = Place<QLineEdit>(this, "Edit_InputFile", 64, 8, 273, 21);
  Edit_OutputFile = Place<QLineEdit>(this, "Edit_OutputFile", 64, 40, 273, 21);
  Edit_Einruecken = Place<QLineEdit>(this, "Edit_Einruecken", 72, 72, 33, 21);
  Edit_Einruecken->setText(QString::fromLatin1(kInitialSpaces.data(), static_cast<qsizetype>(kInitialSpaces.size())));
  Edit_ValuePerLine = Place<QLineEdit>(this, "Edit_ValuePerLine", 72, 96, 33, 21);
  Edit_ValuePerLine->setText(
      QString::fromLatin1(kInitialValuesPerLine.data(), static_cast<qsizetype>(kInitialValuesPerLine.size())));
  for (QLineEdit* edit : {Edit_InputFile, Edit_OutputFile, Edit_Einruecken, Edit_ValuePerLine}) edit->installEventFilter(this);
  for (QLineEdit* edit : {Edit_InputFile, Edit_OutputFile})
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { ShowWholeWhenCut(edit); });

  CheckBox_Overwrite = Place<QCheckBox>(this, "CheckBox_Overwrite", 344, 40, 73, 17);
  CheckBox_Overwrite->setText(QStringLiteral("Overwrite"));
  // toggled, not clicked: the flag follows the box however its state changes.
  connect(CheckBox_Overwrite, &QCheckBox::toggled, this, &TForm1::CheckBox_OverwriteClick);
}

void TForm1::PlaceButtons() {
  Button_OpenFile = Place<QPushButton>(this, "Button_OpenFile", 344, 8, 41, 21);
  Button_OpenFile->setText(QStringLiteral("Open"));
  Button_OpenFile->setAutoDefault(true);
  connect(Button_OpenFile, &QPushButton::clicked, this, &TForm1::Button_OpenFileClick);
  for (const CommandButton& b : kCommandButtons) {
    this->*b.button = PlaceButton(this, b.name, b.caption, b.left, b.top);
    connect(this->*b.button, &QPushButton::clicked, this, b.click);
  }
  Button_Help = PlaceButton(this, "Button_Help", "Help", 712, 8);
  connect(Button_Help, &QPushButton::clicked, this, &TForm1::Button_HelpClick);
  Button_Close = PlaceButton(this, "Button_Close", "Close", 712, 32);
  connect(Button_Close, &QPushButton::clicked, this, &TForm1::Button_CloseClick);
}

void TForm1::SetUpOpenDialog() {
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  // "*" and not "*.*": on Linux many files have no dot in their name.
  // The record files the added formats read come after the three.
  OpenDialog1->setNameFilters({QStringLiteral("All (*)"), QStringLiteral("Bin (*.bin)"), QStringLiteral("Mhx (*.mhx)"),
                               QStringLiteral("Records (*.hex *.ihx *.s19 *.s28 *.s37 *.srec *.mot)")});
  // The dialog's name field completes as one types; Enter accepts the
  // dialog with the completion list still open, and a list left on screen
  // would take the next click.
  connect(OpenDialog1, &QDialog::finished, this, [this] {
    for (QCompleter* completer : OpenDialog1->findChildren<QCompleter*>())
      if (completer->popup()) completer->popup()->hide();
  });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  const bool drag = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop;
  // Dragged text is the field's own business; dragged files are the window's.
  if (edit && drag && static_cast<QDropEvent*>(event)->mimeData()->hasUrls())
    return TakeDrop(event, edit == Edit_OutputFile ? Edit_OutputFile : Edit_InputFile);
  return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { TakeDrop(event, Edit_InputFile); }
void TForm1::dragMoveEvent(QDragMoveEvent* event) { TakeDrop(event, Edit_InputFile); }
void TForm1::dropEvent(QDropEvent* event) { TakeDrop(event, Edit_InputFile); }

bool TForm1::TakeDrop(QEvent* event, QLineEdit* field) {
  auto* drop = static_cast<QDropEvent*>(event);
  const QMimeData* mime = drop->mimeData();
  // One local file, copied: the file manager must not take it for a move.
  const QList<QUrl> urls = mime ? mime->urls() : QList<QUrl>();
  if (urls.size() != 1 || !urls.first().isLocalFile() || urls.first().toLocalFile().isEmpty()) {
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (event->type() == QEvent::Drop)
    SetField(field, QFile::encodeName(QDir::toNativeSeparators(urls.first().toLocalFile())).toStdString());
  return true;
}

void TForm1::ShowWholeWhenCut(QLineEdit* field) {
  const int room = field->contentsRect().width() - 2 * 2 - field->textMargins().left() - field->textMargins().right();
  field->setToolTip(field->fontMetrics().horizontalAdvance(field->text()) > room ? field->text() : QString());
}

bool TForm1::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(event);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!startupDone_ && screen()) move(StartPosition(screen()->availableGeometry(), kDesignFrame));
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

// The window's part in a session: the fields before and after the
// switches, the log, the exit status and -close.
class TForm1::Window final : public LogFrontEnd {
 public:
  explicit Window(TForm1& form)
      : LogFrontEnd(form.catalog_, form.resultLog_ ? *form.resultLog_ : *form.Memo1), form_(form) {}
  void ReadFields(State&) override { form_.ReadSettings(); }
  void ShowFields(const State& state) override {
    form_.SetField(form_.Edit_InputFile, state.Settings.InputFile);
    form_.SetField(form_.Edit_OutputFile, state.Settings.OutputFile);
    form_.SetField(form_.Edit_Einruecken, state.Settings.Spaces);
    form_.SetField(form_.Edit_ValuePerLine, state.Settings.ValuesPerLine);
    // A long number shows from its start.
    form_.Edit_Einruecken->setCursorPosition(0);
    form_.Edit_ValuePerLine->setCursorPosition(0);
    form_.CheckBox_Overwrite->setChecked(state.OverwriteFlag);
  }
  int Help(bool added, const std::vector<std::string>& wrongParameters) override {
    ::do_help(*form_.Memo1, form_.catalog_, added);
    for (const std::string& arg : wrongParameters) form_.Memo1->Append(WrongParameterLine(arg));
    // Kept below the help text, so the user sees which argument was wrong.
    if (!wrongParameters.empty()) form_.Memo1->ShowLine(form_.Memo1->Content().LineCount() - 1);
    return 0;
  }
  int Version() override {
    form_.Memo1->Clear();
    form_.Memo1->Append(VersionLine("Tabulatrix"));
    return 0;
  }
  // A build script must see a failure the log or an error report shows:
  // the status stays 1 unless the command finishes.
  void Starting() override { form_.exitStatus_ = 1; }
  bool Command(const Catalog& catalog, State& state, const CommandRow& command) override {
    form_.ReadSettings();
    WaitCursor wait;
    return RunCommand(catalog, state, command, *this);
  }
  int Finished(const State&, bool done) override {
    if (done) form_.exitStatus_ = 0;
    return form_.exitStatus_;
  }
  // A command's failure in the log as always; one that stopped the session
  // in the error box.
  void Report(State& state, const Failure& failure) override {
    if (failure.kind == Failure::Kind::Load || failure.kind == Failure::Kind::Output)
      LogFrontEnd::Report(state, failure);
    else
      form_.ShowFailure(failure);
  }
  void Close() override { form_.close(); }

 private:
  TForm1& form_;
};

void TForm1::StartupSequence() {
  Memo1->Clear();
  Window window(*this);
  RunSession(catalog_, arguments_, state_, window);
}

void TForm1::ReadSettings() {
  state_.Settings.InputFile = FieldBytes(Edit_InputFile);
  state_.Settings.OutputFile = FieldBytes(Edit_OutputFile);
  state_.Settings.Spaces = FieldBytes(Edit_Einruecken);
  state_.Settings.ValuesPerLine = FieldBytes(Edit_ValuePerLine);
}

void TForm1::SetField(QLineEdit* edit, const std::string& bytes) {
  const QString shown = DecodeUserText(bytes);
  edit->setText(shown);
  given_[edit] = {bytes, shown};
}

std::string TForm1::FieldBytes(const QLineEdit* edit) const {
  auto it = given_.find(edit);
  if (it != given_.end() && it->second.second == edit->text()) return it->second.first;
  return ToStd(edit->text());
}

bool TForm1::RunCoreCommand(std::string_view switchText) {
  // A switch given at start-up that this button's command would not read
  // is refused in the log, and the command runs nothing.
  Window window(*this);
  return window.Command(catalog_, state_, *catalog_.FindCommand(switchText));
}

void TForm1::do_Bin2Pas() { RunCoreCommand("-bin2pas"); }
void TForm1::do_Bin2c() { RunCoreCommand("-bin2c"); }
void TForm1::do_Mhx2Pas() { RunCoreCommand("-mhx2pas"); }
void TForm1::do_Mhx2c() { RunCoreCommand("-mhx2c"); }
void TForm1::do_Mhx2bin() { RunCoreCommand("-mhx2bin"); }
void TForm1::do_help() { ::do_help(*Memo1, catalog_); }

void TForm1::Guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    ShowFailure(FailureOf(e));
  } catch (...) {
    reportError_(QStringLiteral("Unknown error."), QString());
  }
}

// The box keeps the message as it is; a file error names its file under
// it, a record's bad field its file and line.
void TForm1::ShowFailure(const Failure& failure) {
  reportError_(DecodeUserText(WithFullStop(failure.reason.Plain())), DecodeUserText(failure.Place()));
}

void TForm1::Button_OpenFileClick() {
  Guarded([this] {
    OpenDialog1->setDirectory(QDir::currentPath());
    if (!lastDialogName_.isEmpty()) OpenDialog1->selectFile(lastDialogName_);
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    const QStringList files = OpenDialog1->selectedFiles();
    if (files.isEmpty()) return;
    SetField(Edit_InputFile, QFile::encodeName(QDir::toNativeSeparators(files.first())).toStdString());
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
