// The window's session runs the tests' own rows (tests/rows) like the
// program's own.

#include <QtTest>

#include <fstream>

#include "LogView.h"
#include "TestRows.h"
#include "Unit1.h"

// The tests build a TForm1 from the test catalog and a list of switches, collect its error
// messages in a list, then start the session and compare the memo, exit status or written file.
// They share one input file, written before the first test, so none may change it.
class RowsFormTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::string In() const { return (dir_.path() + "/in.txt").toStdString(); }

 private slots:
  // Two bytes at 0x10. The temporary stream closes at the end of the statement, so the text is on
  // disk before a test reads it.
  void initTestCase() { std::ofstream(In()) << "@10\nAB CD\nq\n"; }

  void theNewRowsRunFromTheCommandLine() {
    TForm1 form(TestCatalog(), {"-file:" + In(), "-input:titxt", "-zhex", "-zlower", "-spaces:0"});
    QStringList errors;
    form.SetErrorReporter([&errors](const QString& m, const QString&) { errors << m; });
    form.StartupSequence();
    QVERIFY(errors.isEmpty());
    QCOMPARE(form.Memo1->PlainText(), QString("My_Array:\nabcd"));
    QCOMPARE(form.ExitStatus(), 0);
  }

  void aNewSwitchThatDoesNotApplyGoesToTheErrorBox() {
    TForm1 form(TestCatalog(), {"-file:" + In(), "-input:titxt", "-mhx2pas", "-zlower"});
    QStringList errors;
    form.SetErrorReporter([&errors](const QString& m, const QString&) { errors << m; });
    form.FormActivate();
    // Comparing the whole list also proves that the message is reported just once.
    QCOMPARE(errors, QStringList{"-zlower does not apply to -mhx2pas: it is for -zhex."});
    QCOMPARE(form.ExitStatus(), 1);
  }

  void theNewWriterAndChecksumRunFromTheCommandLine() {
    const std::string out = (dir_.path() + "/out.ztxt").toStdString();
    // The data fills 0x10 and 0x11, so a checksum at 0x12 follows without a gap.
    TForm1 form(TestCatalog(), {"-file:" + In(), "-input:titxt", "-mhx2bin", "-write:ztxt", "-crc:zxor8@0x12",
                                "-out:" + out});
    QStringList errors;
    form.SetErrorReporter([&errors](const QString& m, const QString&) { errors << m; });
    form.StartupSequence();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    // 0xAB ^ 0xCD = 0x66
    QCOMPARE(form.Memo1->PlainText(), QString("@00000010\nAB CD 66\nq"));
    // Binary mode keeps the CR LF pairs, which the memo's text shows as plain LF.
    std::ifstream stored(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    QCOMPARE(QString::fromStdString(text), QString("@00000010\r\nAB CD 66\r\nq\r\n"));
  }
};

QTEST_MAIN(RowsFormTest)
#include "RowsFormTest.moc"
