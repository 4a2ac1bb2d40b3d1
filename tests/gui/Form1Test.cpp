#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QCompleter>
#include <QAbstractItemView>
#include <QMimeData>
#include <QUrl>
#include <QtMath>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <filesystem>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "LogView.h"
#include "session/Help.h"
#include "Unit1.h"

namespace {

void WriteBytes(const QString& path, const std::string& bytes) {
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

std::string ReadBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QStringList LogLines(TForm1& form) {
  QStringList lines;
  const LogContent& c = form.Memo1->Content();
  for (qsizetype i = 0; i < c.LineCount(); ++i) lines << c.Text(i, 0, c.LineLength(i));
  return lines;
}

// A form whose error reports are collected instead of shown in a modal box.
struct Harness {
  explicit Harness(std::vector<std::string> args = {}) : form(std::move(args)) {
    form.SetErrorReporter([this](const QString& m, const QString& file) {
      errors << m;
      files << file;
    });
  }
  void Start() {
    form.show();
    QTRY_VERIFY(form.StartupDone());
  }
  TForm1 form;
  QStringList errors;
  QStringList files;  // the file each error names, or an empty text
};

// The rightmost column, in the widget's own pixels, where `area` of the
// grabbed window differs from the window's background; -1 where nothing
// is drawn.
qreal RightmostInk(QWidget& window, const QRect& area) {
  const QImage shot = window.grab().toImage();
  const qreal ratio = shot.devicePixelRatio();
  const QColor background = window.palette().color(window.backgroundRole());
  const QRect pixels(QPoint(qFloor(area.left() * ratio), qFloor(area.top() * ratio)),
                     QPoint(qCeil((area.right() + 1) * ratio) - 1, qCeil((area.bottom() + 1) * ratio) - 1));
  for (int x = pixels.right(); x >= pixels.left(); --x)
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
      const QColor c = shot.pixelColor(x, y);
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) > 60)
        return (x + 1) / ratio;
    }
  return -1;
}

// A drag of `urls` over `target`, dropped there; true when it was taken.
bool DropOn(QWidget* target, const QList<QUrl>& urls, Qt::DropAction* action = nullptr) {
  QMimeData mime;
  mime.setUrls(urls);
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  if (action) *action = drop.dropAction();
  return drop.isAccepted();
}

// Runs `act` on the modal dialog as soon as one is open.
void WhenModal(std::function<void(QDialog*)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(dialog);
      // A dialog the action failed to close must fail the test, not hang it.
      QTimer::singleShot(2000, dialog, [dialog] { dialog->reject(); });
    }
  });
  timer->start(10);
}

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString Path(const QString& name) const { return dir_.filePath(name); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    WriteBytes(Path("six.bin"), std::string("\0\1\2\3\4\5", 6));
    WriteBytes(Path("w.mhx"), "S1070100DEADBEEFBF\nS10501081234AB\nS9030000FC\n");
    WriteBytes(Path("ctl.mhx"), "S1070000000D0A7F00\n");
  }

  // The folder goes whole: a name that is not UTF-8 is one the toolkit
  // cannot remove by its text.
  void cleanupTestCase() { std::filesystem::remove_all(dir_.path().toStdString()); }

  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Edit_InputFile") << "Edit_InputFile" << QRect(64, 8, 273, 21) << "";
    QTest::newRow("Edit_OutputFile") << "Edit_OutputFile" << QRect(64, 40, 273, 21) << "";
    QTest::newRow("Edit_Einruecken") << "Edit_Einruecken" << QRect(72, 72, 33, 21) << "10";
    QTest::newRow("Edit_ValuePerLine") << "Edit_ValuePerLine" << QRect(72, 96, 33, 21) << "16";
    QTest::newRow("Button_OpenFile") << "Button_OpenFile" << QRect(344, 8, 41, 21) << "Open";
    QTest::newRow("CheckBox_Overwrite") << "CheckBox_Overwrite" << QRect(344, 40, 73, 17) << "Overwrite";
    QTest::newRow("Button_Bin2Pas") << "Button_Bin2Pas" << QRect(432, 8, 75, 21) << "Bin2Pas";
    QTest::newRow("Button_Mhx2Pas") << "Button_Mhx2Pas" << QRect(432, 32, 75, 21) << "Mhx2Pas";
    QTest::newRow("Button_Bin2c") << "Button_Bin2c" << QRect(520, 8, 75, 21) << "Bin2c";
    QTest::newRow("Button_Mhx2c") << "Button_Mhx2c" << QRect(520, 32, 75, 21) << "Mhx2c";
    QTest::newRow("Button_Mhx2Bin") << "Button_Mhx2Bin" << QRect(608, 8, 75, 21) << "Mhx2Bin";
    QTest::newRow("Button_Help") << "Button_Help" << QRect(712, 8, 75, 21) << "Help";
    QTest::newRow("Button_Close") << "Button_Close" << QRect(712, 32, 75, 21) << "Close";
    QTest::newRow("Memo1") << "Memo1" << QRect(112, 72, 681, 249) << "";
    QTest::newRow("Label1") << "Label1" << QRect(8, 8, 0, 13) << "Input-File:";
    QTest::newRow("Label4") << "Label4" << QRect(8, 40, 0, 13) << "Output-File:";
    QTest::newRow("Label5") << "Label5" << QRect(16, 56, 0, 10) << "(optional)";
    QTest::newRow("Label2") << "Label2" << QRect(8, 72, 0, 13) << "Spaces:";
    QTest::newRow("Label3") << "Label3" << QRect(8, 96, 0, 13) << "Values/Line:";
  }

  void controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    TForm1 form;
    QWidget* w = form.findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->pos(), geometry.topLeft());
    if (geometry.width() > 0)
      QCOMPARE(w->size(), geometry.size());
    else
      QCOMPARE(w->height(), geometry.height());  // labels may widen for a wider font
    if (auto* e = qobject_cast<QLineEdit*>(w)) QCOMPARE(e->text(), text);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->text(), text);
    if (auto* l = qobject_cast<QLabel*>(w)) QCOMPARE(l->text(), text);
  }

  void windowAndFonts() {
    TForm1 form;
    QCOMPARE(form.windowTitle(), QString("Tabulatrix  10.01.2006"));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QSize before = form.size();
    form.resize(1200, 900);
    QCOMPARE(form.size(), before);
    // What the columns need: every glyph as wide as any other. (The fixed
    // pitch flag is not it: some monospaced fonts do not set it.)
    const QFontMetricsF metrics(form.Memo1->font());
    QCOMPARE(metrics.horizontalAdvance(QChar('i')), metrics.horizontalAdvance(QChar('W')));
    QCOMPARE(metrics.horizontalAdvance(QChar('0')), metrics.horizontalAdvance(QChar('W')));
    QCOMPARE(form.Memo1->font().pixelSize(), 11);
    QCOMPARE(form.font().family(), QString("MS Sans Serif"));
    QVERIFY(form.findChild<QFileDialog*>("OpenDialog1"));
    QVERIFY(!form.CheckBox_Overwrite->isChecked());
  }

  void tabOrderAndFocus() {
    Harness h;
    h.Start();
    QCOMPARE(h.form.focusWidget(), static_cast<QWidget*>(h.form.Button_Close));
    const QStringList order{"Button_Close",   "Button_Help",     "Button_Bin2Pas",    "Button_Mhx2Pas",
                            "Button_Bin2c",   "Button_Mhx2c",    "Button_Mhx2Bin",    "Button_OpenFile",
                            "CheckBox_Overwrite", "Memo1",       "Edit_InputFile",    "Edit_OutputFile",
                            "Edit_Einruecken", "Edit_ValuePerLine"};
    QWidget* w = h.form.Button_Close;
    for (qsizetype i = 1; i < order.size(); ++i) {
      do w = w->nextInFocusChain();
      while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&h.form) || w->parentWidget() != &h.form);
      QCOMPARE(w->objectName(), order[i]);
    }
    // Enter on the focused Close button closes the window.
    QTest::keyClick(h.form.Button_Close, Qt::Key_Return);
    QVERIFY(!h.form.isVisible());
  }

  void buttons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("Bin2Pas") << "Button_Bin2Pas" << "six.bin"
                             << QStringList{"My_Array : Array[1..6] of byte =", "(", "$00, $01, $02, $03, $04, $05", ");"};
    QTest::newRow("Bin2c") << "Button_Bin2c" << "six.bin"
                           << QStringList{"const unsigned char My_Array[6] =", "{",
                                          "0x00, 0x01, 0x02, 0x03, 0x04, 0x05", "};"};
    QTest::newRow("Mhx2Pas") << "Button_Mhx2Pas" << "w.mhx"
                             << QStringList{"My_Array : Array[1..10] of byte =", "(",
                                            "$DE, $AD, $BE, $EF, $FF, $FF, $FF, $FF, $12, $34", ");"};
    QTest::newRow("Mhx2c") << "Button_Mhx2c" << "w.mhx"
                           << QStringList{"const unsigned char My_Array[10] =", "{",
                                          "0xDE, 0xAD, 0xBE, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34", "};"};
    QTest::newRow("Mhx2Bin without output") << "Button_Mhx2Bin" << "w.mhx" << QStringList{"Please define Output-File!"};
    // Below the loader's line, the reason.
    QTest::newRow("Bin2Pas empty input") << "Button_Bin2Pas" << ""
                                         << QStringList{"Error while Load-Bin-File", "no input file is named; -file:NAME names it."};
    QTest::newRow("Mhx2c empty input") << "Button_Mhx2c" << ""
                                       << QStringList{"Error while Load-MHX-File", "no input file is named; -file:NAME names it."};
    QTest::newRow("Help") << "Button_Help" << "" << QStringList{};
  }

  void buttons() {
    QFETCH(QString, button);
    QFETCH(QString, input);
    QFETCH(QStringList, log);
    Harness h;
    h.Start();
    h.form.Edit_InputFile->setText(input.isEmpty() ? QString() : Path(input));
    h.form.Edit_Einruecken->setText("0");
    QTest::mouseClick(h.form.findChild<QPushButton*>(button), Qt::LeftButton);
    QVERIFY(h.errors.isEmpty());
    if (button == "Button_Help") {
      QCOMPARE(LogLines(h.form).size(), 15);
      QCOMPARE(LogLines(h.form).first(), QString("Tabulatrix Parameters:"));
    } else {
      QCOMPARE(LogLines(h.form), log);
    }
  }

  void mhx2binPreviewShowsEveryByte() {
    Harness h;
    h.Start();
    h.form.Edit_InputFile->setText(Path("ctl.mhx"));
    h.form.Edit_OutputFile->setText(Path("ctl.bin"));
    h.form.Edit_Einruecken->setText("0");
    QTest::mouseClick(h.form.Button_Mhx2Bin, Qt::LeftButton);
    QCOMPARE(ReadBytes(Path("ctl.bin")), std::string("\x00\x0D\x0A\x7F", 4));
    QCOMPARE(LogLines(h.form),
             (QStringList{"Binary-File[1..4] :", "(", QString::fromUtf16(u"\u2400\u240D\u240A\u2421"), ");"}));
    // The five bytes Windows-1252 leaves undefined stay bytes of their own.
    QCOMPARE(DecodeLogBytes("A\x80\xE9\x81\x8D\x8F\x90\x9D"),
             QString::fromUtf16(u"A\u20AC\u00E9\u0081\u008D\u008F\u0090\u009D"));
  }

  void badNumberReportsAndKeepsTheLog() {
    Harness h;
    h.Start();
    h.form.Edit_InputFile->setText(Path("six.bin"));
    QTest::mouseClick(h.form.Button_Bin2c, Qt::LeftButton);
    QStringList before = LogLines(h.form);
    QVERIFY(!before.isEmpty());
    h.form.Edit_ValuePerLine->setText("abc");
    h.form.Edit_OutputFile->setText(Path("never.c"));
    QTest::mouseClick(h.form.Button_Bin2Pas, Qt::LeftButton);
    QCOMPARE(h.errors, QStringList{"'abc' is not a valid integer value."});
    QCOMPARE(LogLines(h.form), before);
    QVERIFY(!QFile::exists(Path("never.c")));
    // Ready for the next command.
    h.form.Edit_ValuePerLine->setText("16");
    QTest::mouseClick(h.form.Button_Bin2Pas, Qt::LeftButton);
    QCOMPARE(h.errors.size(), 1);
    QVERIFY(QFile::exists(Path("never.c")));
  }

  void overwriteBoxAndFlagAgree() {
    Harness h;
    h.Start();
    QTest::mouseClick(h.form.CheckBox_Overwrite, Qt::LeftButton);
    QVERIFY(h.form.CoreState().OverwriteFlag);
    h.form.Edit_InputFile->setText(Path("six.bin"));
    h.form.Edit_OutputFile->setText(Path("ow.pas"));
    QTest::mouseClick(h.form.Button_Bin2Pas, Qt::LeftButton);
    QTest::mouseClick(h.form.Button_Bin2Pas, Qt::LeftButton);
    std::string block = "          My_Array : Array[1..6] of byte =\r\n          (\r\n"
                        "          $00, $01, $02, $03, $04, $05\r\n          );\r\n\r\n";
    QCOMPARE(ReadBytes(Path("ow.pas")), block);
    QTest::mouseClick(h.form.CheckBox_Overwrite, Qt::LeftButton);
    QVERIFY(!h.form.CoreState().OverwriteFlag);

    Harness fromSwitch({"-overwrite"});
    fromSwitch.Start();
    QVERIFY(fromSwitch.form.CheckBox_Overwrite->isChecked());
    QVERIFY(fromSwitch.form.CoreState().OverwriteFlag);
    QVERIFY(fromSwitch.form.isVisible());
  }

  void startupWithSwitches() {
    // Help beats the command and -close; wrong arguments stay visible.
    Harness help({"-h", "-x", "-bin2pas", "-close"});
    help.Start();
    QStringList lines = LogLines(help.form);
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.last(), QString("Wrong Parameter:-x"));
    QVERIFY(help.form.isVisible());

    // One command, with the switch values in the fields.
    Harness run({"-file:" + Path("six.bin").toStdString(), "-spaces: 2 ", "-values:4", "-array:Tab1", "-bin2c"});
    run.Start();
    QCOMPARE(run.form.Edit_Einruecken->text(), QString("2"));
    QCOMPARE(LogLines(run.form).first(), QString("  const unsigned char Tab1[6] ="));
    QVERIFY(run.form.isVisible());

    // -close closes after the command.
    Harness closing({"-file:" + Path("six.bin").toStdString(), "-out:" + Path("closing.c").toStdString(), "-bin2c",
                     "-close"});
    closing.Start();
    QVERIFY(!closing.form.isVisible());
    QVERIFY(QFile::exists(Path("closing.c")));

    // An error keeps the window open.
    Harness failing({"-file:" + Path("six.bin").toStdString(), "-values:abc", "-bin2c", "-close"});
    failing.Start();
    QCOMPARE(failing.errors, QStringList{"'abc' is not a valid integer value."});
    QVERIFY(failing.form.isVisible());

    // No arguments: initial texts, empty log.
    Harness none;
    none.Start();
    QCOMPARE(none.form.Memo1->Content().LineCount(), 0);
    QCOMPARE(none.form.Edit_ValuePerLine->text(), QString("16"));
  }

  void addedSwitches() {
    // --help shows the help text and the added switches in the log.
    Harness help({"--help", "-bin2c"});
    help.Start();
    QStringList longHelp;
    for (std::string_view line : LongHelpLines(Catalog::Standard())) longHelp << QString::fromUtf8(line.data(), line.size());
    QCOMPARE(LogLines(help.form), longHelp);
    // The help text as it stands, then the added switches.
    QStringList shortHelp;
    for (std::string_view line : HelpLines(Catalog::Standard())) shortHelp << QString::fromUtf8(line.data(), line.size());
    QCOMPARE(longHelp.mid(0, shortHelp.size()), shortHelp);
    QVERIFY(longHelp.size() > shortHelp.size());
    Harness version({"--version"});
    version.Start();
    QVERIFY(LogLines(version.form).value(0).startsWith("Tabulatrix 1."));

    // A record switch with a Bin command: the box says so, nothing is
    // stored, the window stays; the Bin buttons then refuse it in one log
    // line, as the command line would, and store nothing either.
    const QString out = Path("notapplying.c");
    Harness bin({"-file:" + Path("six.bin").toStdString(), "-out:" + out.toStdString(), "-fill:0", "-bin2c",
                 "-close"});
    bin.Start();
    QCOMPARE(bin.errors, QStringList{"-fill: does not apply to -bin2c: it is for the Mhx commands."});
    QVERIFY(bin.form.isVisible());
    QVERIFY(!QFile::exists(out));
    QTest::mouseClick(bin.form.Button_Bin2c, Qt::LeftButton);
    QCOMPARE(bin.errors.size(), 1);
    QCOMPARE(LogLines(bin.form), QStringList{"-fill: does not apply to -bin2c: it is for the Mhx commands."});
    QVERIFY(!QFile::exists(out));
    QTest::mouseClick(bin.form.Button_Bin2Pas, Qt::LeftButton);
    QCOMPARE(LogLines(bin.form), QStringList{"-fill: does not apply to -bin2pas: it is for the Mhx commands."});
    QVERIFY(!QFile::exists(out));
    // A declaration switch of C: the Pascal buttons refuse it, the C ones run.
    Harness literal({"-file:" + Path("six.bin").toStdString(), "-out:" + out.toStdString(), "-literal"});
    literal.Start();
    QTest::mouseClick(literal.form.Button_Bin2Pas, Qt::LeftButton);
    QCOMPARE(LogLines(literal.form), QStringList{"-literal does not apply to -bin2pas: it is for -bin2c and -mhx2c."});
    QVERIFY(!QFile::exists(out));
    QTest::mouseClick(literal.form.Button_Bin2c, Qt::LeftButton);
    QCOMPARE(literal.errors, QStringList{});
    QVERIFY(QFile::exists(out));

    // The record switches stay for the Mhx buttons.
    const QString hex = Path("fw.hex");
    WriteBytes(hex, ":020000040800F2\r\n:040010001122334442\r\n:00000001FF\r\n");
    Harness mhx({"-file:" + hex.toStdString(), "-input:ihex", "-fill:0", "-range:0x0800000F,0x08000012",
                 "-spaces:0"});
    mhx.Start();
    QTest::mouseClick(mhx.form.Button_Mhx2c, Qt::LeftButton);
    QCOMPARE(mhx.errors, QStringList{});
    QCOMPARE(LogLines(mhx.form).value(2), QString("0x00, 0x11, 0x22, 0x33"));

    // The memory map through the command line, in the log; a switch it
    // does not read is the error box's line, and nothing is shown.
    Harness info({"-file:" + hex.toStdString(), "-input:ihex", "-info"});
    info.Start();
    QCOMPARE(info.errors, QStringList{});
    // The log shows a tab as its control picture, as every control byte;
    // a copy gives the tab.
    const QStringList map = LogLines(info.form).replaceInStrings(QString(QChar(0x2409)), "\t");
    QCOMPARE(map.value(1), QString("data\t0x08000010\t0x08000013\t4"));
    QCOMPARE(map.value(2), QString("image\t0x08000010\t0x08000013\t4"));
    Harness write({"-file:" + hex.toStdString(), "-input:ihex", "-write:ihex", "-mhx2c"});
    write.Start();
    QCOMPARE(write.errors, QStringList{"-write: does not apply to -mhx2c: it is for -mhx2bin."});

    // C's object form: one log line, the object stored; the button again
    // without the Overwrite box is refused, the object kept.
    const QString object = Path("six.o");
    Harness obj({"-file:" + Path("six.bin").toStdString(), "-out:" + object.toStdString(), "-obj:elf32-littlearm",
                 "-array:Six", "-bin2c"});
    obj.Start();
    QCOMPARE(obj.errors, QStringList{});
    QCOMPARE(LogLines(obj.form), QStringList{"elf32-littlearm object: Six, 6 bytes"});
    const std::string stored = ReadBytes(object);
    QCOMPARE(QByteArray::fromStdString(stored.substr(0, 4)), QByteArray("\x7f" "ELF"));
    QTest::mouseClick(obj.form.Button_Bin2c, Qt::LeftButton);
    QCOMPARE(obj.errors, QStringList{"The file exists, and this output cannot be appended to it; -overwrite replaces it."});
    QCOMPARE(ReadBytes(object), stored);
  }

  void startupRunsOnce() {
    Harness h({"-file:" + Path("six.bin").toStdString(), "-out:" + Path("once.c").toStdString(), "-bin2c"});
    h.Start();
    h.form.FormActivate();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&h.form, &activate);
    QTest::qWait(20);
    std::string text = ReadBytes(Path("once.c"));
    QCOMPARE(std::count(text.begin(), text.end(), '{'), 1);
  }

  void dialogCancelKeepsTheField() {
    Harness h;
    h.Start();
    h.form.Edit_InputFile->setText("kept.bin");
    WhenModal([](QDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(h.form.Button_OpenFile, Qt::LeftButton);
    QCOMPARE(h.form.Edit_InputFile->text(), QString("kept.bin"));
    QCOMPARE(h.form.OpenDialog1->directory().absolutePath(), QDir::currentPath());
    // The three choices first, then the record files.
    QCOMPARE(h.form.OpenDialog1->nameFilters(), (QStringList{"All (*)", "Bin (*.bin)", "Mhx (*.mhx)",
                                                             "Records (*.hex *.ihx *.s19 *.s28 *.s37 *.srec *.mot)"}));
  }

  void dialogAcceptsANameThatDoesNotExist() {
    Harness h;
    h.Start();
    WhenModal([this](QDialog* dialog) {
      // As a user types a name into the dialog.
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(edit);
      edit->setText(Path("not-there.mhx"));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(h.form.Button_OpenFile, Qt::LeftButton);
    QCOMPARE(h.form.Edit_InputFile->text(), Path("not-there.mhx"));
  }

  void logSelectAndCopy() {
    Harness h;
    h.Start();
    h.form.Edit_InputFile->setText(Path("six.bin"));
    h.form.Edit_Einruecken->setText("0");
    QTest::mouseClick(h.form.Button_Bin2c, Qt::LeftButton);
    h.form.Memo1->setFocus();
    QTest::keyClick(h.form.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(h.form.Memo1, Qt::Key_C, Qt::ControlModifier);
    const QString all = "const unsigned char My_Array[6] =\n{\n0x00, 0x01, 0x02, 0x03, 0x04, 0x05\n};";
    QCOMPARE(QGuiApplication::clipboard()->text(), all);
    QCOMPARE(h.form.Memo1->PlainText(), all);
  }

  void designFontsOrTheirMetricTwins() {
    // The quick start installs the twins; a machine with the design fonts
    // uses those.
    TForm1 form;
    const QString sans = QFontInfo(form.font()).family();
    QVERIFY2(sans == "MS Sans Serif" || sans == "Liberation Sans", qPrintable(sans));
    const QString mono = QFontInfo(form.Memo1->font()).family();
    QVERIFY2(mono == "Courier New" || mono == "Liberation Mono", qPrintable(mono));
    // With metric twins the captions keep their size, but for
    // "Output-File:", three pixels wider in the twin than its room: it
    // takes the next size down, its letters as far apart as ever.
    const std::pair<QLabel*, QLineEdit*> pairs[] = {{form.Label1, form.Edit_InputFile},
                                                   {form.Label4, form.Edit_OutputFile},
                                                   {form.Label2, form.Edit_Einruecken},
                                                   {form.Label3, form.Edit_ValuePerLine}};
    for (auto [label, field] : pairs) {
      if (label == form.Label4 && sans != "MS Sans Serif")
        QCOMPARE(label->font().pixelSize(), 10);
      else
        QCOMPARE(label->font().pixelSize(), 11);
      // The caption ends before its field begins.
      QVERIFY2(label->x() + QFontMetricsF(label->font()).horizontalAdvance(label->text()) < field->x(),
               qPrintable(label->text()));
    }
    QCOMPARE(form.Label5->font().pixelSize(), 8);
  }

  void programIcon() {
    TForm1 form;
    const QList<QSize> sizes = form.windowIcon().availableSizes();
    for (int size : {16, 32, 48, 256}) QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    QVERIFY(!form.windowIcon().pixmap(32).isNull());
  }

  void textEncodings() {
    // A name given as UTF-8 shows as such; one that is not UTF-8 shows as
    // Windows-1252; a file name that is not UTF-8 is loaded by its bytes.
    const std::string latin1Name = Path("").toStdString() + "/n\xE4me.bin";
    std::ofstream(latin1Name, std::ios::binary) << "AB";
    Harness utf8({"-file:" + latin1Name, "-spaces:0", "-array:Gr\xC3\xB6\xC3\x9F" "e", "-bin2c"});
    utf8.Start();
    QCOMPARE(utf8.errors, QStringList{});
    QCOMPARE(LogLines(utf8.form).first(), QString::fromUtf8("const unsigned char Größe[2] ="));
    Harness latin1({"-file:" + latin1Name, "-spaces:0", "-array:\xC4", "-bin2c"});
    latin1.Start();
    QCOMPARE(LogLines(latin1.form).first(), QString::fromUtf8("const unsigned char Ä[2] ="));
    // Help and wrong parameters are user text too.
    Harness wrong({"-\xC3\xA9t\xE9"});
    wrong.Start();
    QCOMPARE(LogLines(wrong.form).last(), QString::fromUtf8("Wrong Parameter:-Ã©té"));
  }

  void emptyArgumentsAreNone() {
    Harness none({"", ""});
    none.Start();
    QCOMPARE(LogLines(none.form), QStringList{});
    Harness between({"", "-file:" + Path("six.bin").toStdString(), "", "-spaces:0", "-bin2c", ""});
    between.Start();
    QCOMPARE(LogLines(between.form).first(), QString("const unsigned char My_Array[6] ="));
  }

  void waitCursorWhileACommandRuns() {
    // A log that notes the cursor when the command shows its result.
    struct CursorSpy : LogArea {
      void Clear() override {}
      void Append(std::string_view) override {}
      void AppendAll(std::shared_ptr<const TextLines>) override {
        shape = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
      }
      Qt::CursorShape shape = Qt::BlankCursor;
    } spy;
    Harness h;
    h.Start();
    h.form.SetResultLog(&spy);
    h.form.Edit_InputFile->setText(Path("six.bin"));
    QTest::mouseClick(h.form.Button_Bin2c, Qt::LeftButton);
    h.form.SetResultLog(nullptr);
    QCOMPARE(spy.shape, Qt::WaitCursor);
    QVERIFY(!QApplication::overrideCursor());
  }

  void errorBoxHoldsItsCaption() {
    std::unique_ptr<QMessageBox> box = MakeErrorBox(nullptr, "x.");
    box->show();
    QCOMPARE(box->windowTitle(), QString("Tabulatrix"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QTRY_VERIFY(box->width() >= 320);
    box->close();
  }

  void startPositionStaysOnTheScreen() {
    const QSize frame(805, 355);
    QCOMPARE(StartPosition(QRect(0, 0, 1920, 1080), frame), QPoint(182, 184));
    QCOMPARE(StartPosition(QRect(0, 0, 800, 480), frame), QPoint(0, 125));
    QCOMPARE(StartPosition(QRect(0, 32, 1024, 500), frame), QPoint(182, 177));
    QCOMPARE(StartPosition(QRect(1920, 0, 1280, 1024), frame), QPoint(1920, 184));
  }

  void fieldsAndLogAfterStartUp() {
    // Long numbers show from their start.
    Harness numbers({"-values:123456789012345678901234567890", "-spaces:98765432109876543210987654321"});
    numbers.Start();
    QCOMPARE(numbers.form.Edit_ValuePerLine->cursorPosition(), 0);
    QCOMPARE(numbers.form.Edit_Einruecken->cursorPosition(), 0);
    // The last wrong parameter is in view.
    std::vector<std::string> args;
    for (int i = 0; i < 40; ++i) args.push_back("-x" + std::to_string(i));
    Harness wrong(args);
    wrong.Start();
    QScrollBar* v = wrong.form.Memo1->verticalScrollBar();
    const qsizetype last = wrong.form.Memo1->Content().LineCount() - 1;
    QCOMPARE(LogLines(wrong.form).last(), QString("Wrong Parameter:-x39"));
    QVERIFY(v->value() <= last && last < v->value() + v->pageStep());
  }

  void commandLineFailureEndsWithStatusOne() {
    // An error report keeps the window open; closing it later still tells
    // a build script that nothing was converted.
    Harness bad({"-file:" + Path("six.bin").toStdString(), "-values:abc", "-bin2c", "-close"});
    bad.Start();
    QCOMPARE(bad.errors, QStringList{"'abc' is not a valid integer value."});
    QVERIFY(bad.form.isVisible());
    bad.form.close();
    QCOMPARE(bad.form.ExitStatus(), 1);
    Harness good({"-file:" + Path("six.bin").toStdString(), "-bin2c", "-close"});
    good.Start();
    QTRY_VERIFY(!good.form.isVisible());
    QCOMPARE(good.form.ExitStatus(), 0);
  }

  void droppedFiles_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("field");
    QTest::newRow("on Input-File") << "Edit_InputFile" << "Edit_InputFile";
    QTest::newRow("on Output-File") << "Edit_OutputFile" << "Edit_OutputFile";
    QTest::newRow("on a number field") << "Edit_Einruecken" << "Edit_InputFile";
    QTest::newRow("on the window") << "Form1" << "Edit_InputFile";
  }

  void droppedFiles() {
    QFETCH(QString, target);
    QFETCH(QString, field);
    Harness h;
    h.Start();
    QWidget* on = target == "Form1" ? static_cast<QWidget*>(&h.form) : h.form.findChild<QWidget*>(target);
    auto* edit = h.form.findChild<QLineEdit*>(field);
    edit->setText("typed");
    // Anything but one local file is refused and changes nothing.
    QVERIFY(!DropOn(on, {QUrl("https://example.org/boot.mhx")}));
    QVERIFY(!DropOn(on, {QUrl::fromLocalFile(Path("a")), QUrl::fromLocalFile(Path("b"))}));
    QCOMPARE(edit->text(), QString("typed"));
    // A local file replaces the field's text, and is copied, never moved.
    Qt::DropAction action = Qt::IgnoreAction;
    QVERIFY(DropOn(on, {QUrl::fromLocalFile(Path("six.bin"))}, &action));
    QCOMPARE(edit->text(), QDir::toNativeSeparators(Path("six.bin")));
    QCOMPARE(action, Qt::CopyAction);
    h.form.Edit_Einruecken->setText("0");
    if (field == "Edit_InputFile") {
      QTest::mouseClick(h.form.Button_Bin2c, Qt::LeftButton);
      QCOMPARE(LogLines(h.form).first(), QString("const unsigned char My_Array[6] ="));
    }
  }

  void openDialogLeavesNothingBehind() {
    Harness h;
    h.Start();
    WriteBytes(Path("complete-me.bin"), "x");
    QCompleter* completer = nullptr;
    WhenModal([&](QDialog* dialog) {
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(edit);
      completer = edit->completer();
      // The user types the start of a name: the completion list opens.
      QTest::keyClicks(edit, Path("complete-m"));
      QTRY_VERIFY(completer && completer->popup()->isVisible());
      QTest::keyClick(completer->popup(), Qt::Key_Return);
      if (dialog->isVisible()) QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(h.form.Button_OpenFile, Qt::LeftButton);
    QVERIFY(completer);
    QVERIFY(!completer->popup()->isVisible());
    for (QWidget* w : QApplication::topLevelWidgets())
      QVERIFY2(w == &h.form || !w->isVisible(), qPrintable(w->metaObject()->className()));
  }

  void labelsFitWithoutSqueezing() {
    // At any scale (this also runs with QT_SCALE_FACTOR=2): letters keep
    // their spacing, and a pixel stays free before the field.
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    struct Caption {
      QLabel* label;
      QWidget* field;
    };
    for (const Caption& c : {Caption{form.Label1, form.Edit_InputFile}, Caption{form.Label4, form.Edit_OutputFile},
                             Caption{form.Label5, form.Edit_OutputFile}, Caption{form.Label2, form.Edit_Einruecken},
                             Caption{form.Label3, form.Edit_ValuePerLine}}) {
      const QString name = c.label->text();
      QCOMPARE(c.label->font().letterSpacing(), 0.0);
      QVERIFY2(QFontMetricsF(c.label->font()).horizontalAdvance(name) <= c.label->width(), qPrintable(name + " is cut"));
      const QRect row(c.label->x(), c.label->y(), c.field->x() - c.label->x(), c.label->height());
      const qreal ink = RightmostInk(form, row);
      QVERIFY2(ink > c.label->x(), qPrintable(name + " shows nothing"));
      QVERIFY2(ink <= c.field->x() - 1, qPrintable(QString("%1 touches its field: ink to %2, field at %3")
                                                       .arg(name).arg(ink).arg(c.field->x())));
    }
  }

  void titleBarsOfferWhatWorks() {
    TForm1 form;
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    std::unique_ptr<QMessageBox> box = MakeErrorBox(nullptr, "x.");
    QVERIFY(!(box->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
    QVERIFY(box->windowFlags() & Qt::WindowCloseButtonHint);
  }

  void fileErrorsNameTheFile() {
    Harness h;
    h.Start();
    h.form.Edit_InputFile->setText(Path("six.bin"));
    h.form.Edit_OutputFile->setText("/nonexistent/dir/out.c");
    QTest::mouseClick(h.form.Button_Bin2c, Qt::LeftButton);
    QCOMPARE(h.errors, QStringList{"File not found."});
    QCOMPARE(h.files, QStringList{"/nonexistent/dir/out.c"});
    // The box: its message as ever, the file under it, OK alone.
    std::unique_ptr<QMessageBox> box = MakeErrorBox(nullptr, "File not found.", "/nonexistent/dir/out.c");
    QCOMPARE(box->text(), QString("File not found."));
    QCOMPARE(box->informativeText(), QString("/nonexistent/dir/out.c"));
    QCOMPARE(box->buttons().size(), 1);
    QVERIFY(box->detailedText().isEmpty());
    // Errors of no file have nothing under them.
    h.form.Edit_OutputFile->clear();
    h.form.Edit_Einruecken->setText("abc");
    QTest::mouseClick(h.form.Button_Bin2c, Qt::LeftButton);
    QCOMPARE(h.files.last(), QString());
  }

  // A record's field that is no number: the message as ever, its file and
  // line under it; the log keeps its own lines, no file named there.
  void recordErrorsNameTheFileAndLine() {
    Harness h;
    h.Start();
    WriteBytes(Path("bad.mhx"), "S1130000000102030405060708090A0B0C0D0E0F74\nS1050010$4-00\n");
    h.form.Edit_InputFile->setText(Path("bad.mhx"));
    QTest::mouseClick(h.form.Button_Mhx2c, Qt::LeftButton);
    QCOMPARE(h.errors, QStringList{"'$$4' is not a valid integer value."});
    QCOMPARE(h.files, QStringList{Path("bad.mhx") + ":2"});
    // A failed load: the loader's line, then why, as the console says it;
    // the command's own lines (what a command stores) are the loader's.
    h.form.Edit_InputFile->setText(Path("none.bin"));
    QTest::mouseClick(h.form.Button_Bin2c, Qt::LeftButton);
    QCOMPARE(LogLines(h.form), (QStringList{"Error while Load-Bin-File", Path("none.bin") + ": File not found."}));
    WriteBytes(Path("boot.hex"), ":0100000001FE\r\n:00000001FF\r\n");
    WriteBytes(Path("kept.c"), "kept");
    h.form.Edit_InputFile->setText(Path("boot.hex"));
    h.form.Edit_OutputFile->setText(Path("kept.c"));
    QTest::mouseClick(h.form.Button_Mhx2c, Qt::LeftButton);
    QCOMPARE(LogLines(h.form), (QStringList{"Error while Load-MHX-File", Path("boot.hex") +
                                                                             ": no S1 or S2 records; the file is Intel HEX: -input:ihex reads it."}));
    QVERIFY(h.form.CoreState().OutputLines->ToVector() == std::vector<std::string>{"Error while Load-MHX-File"});
    QCOMPARE(ReadBytes(Path("kept.c")), std::string("kept"));
  }

  void longFileNamesShowWholeInTheirTooltip() {
    TForm1 form;
    form.Edit_InputFile->setText("short.bin");
    QCOMPARE(form.Edit_InputFile->toolTip(), QString());
    const QString deep = "/home/user/projects/firmware/build/output/release/images/" + QString(60, 'x') + ".mhx";
    form.Edit_OutputFile->setText(deep);
    QCOMPARE(form.Edit_OutputFile->toolTip(), deep);
    form.Edit_OutputFile->setText("out.c");
    QCOMPARE(form.Edit_OutputFile->toolTip(), QString());
  }
};

QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
#include "session/Catalog.h"
