#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "LogView.h"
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
    form.SetErrorReporter([this](const QString& m) { errors << m; });
  }
  void Start() {
    form.show();
    QTRY_VERIFY(form.StartupDone());
  }
  TForm1 form;
  QStringList errors;
};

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
    QTest::newRow("Bin2Pas empty input") << "Button_Bin2Pas" << "" << QStringList{"Error while Load-Bin-File"};
    QTest::newRow("Mhx2c empty input") << "Button_Mhx2c" << "" << QStringList{"Error while Load-MHX-File"};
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
    QCOMPARE(DecodeLogBytes("A\x80\xE9\x81"), QString::fromUtf16(u"A\u20AC\u00E9\uFFFD"));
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
    QCOMPARE(h.form.OpenDialog1->nameFilters().first(), QString("All (*)"));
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

  void logScrollsALargeResult() {
    LogView view;
    view.resize(400, 200);
    auto lines = std::make_shared<TextLines>();
    for (int i = 0; i < 100000; ++i) lines->Add("line " + std::to_string(i));
    view.AppendAll(lines);
    view.show();
    QCOMPARE(view.Content().LineCount(), 100000);
    QVERIFY(view.verticalScrollBar()->maximum() > 99000);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    // The list is shown, not copied.
    QVERIFY(lines.use_count() >= 2);
  }

  void screenshot() {
    // The picture in the README; written next to the test binary.
    Harness h;
    h.Start();
    h.form.Edit_InputFile->setText(QString(TABULATRIX_EXAMPLE));
    h.form.Edit_Einruecken->setText("2");
    QTest::mouseClick(h.form.Button_Mhx2c, Qt::LeftButton);
    QVERIFY(h.form.grab().save(QCoreApplication::applicationDirPath() + "/tabulatrix-window.png"));
  }
};

QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
