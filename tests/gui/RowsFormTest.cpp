// The window's session runs the tests' own format, language and switch
// (tests/rows) like the program's own.

#include <QtTest>

#include <fstream>

#include "LogView.h"
#include "Unit1.h"

class RowsFormTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::string In() const { return (dir_.path() + "/in.txt").toStdString(); }

 private slots:
  void initTestCase() { std::ofstream(In()) << "@10\nAB CD\nq\n"; }

  void theNewRowsRunFromTheCommandLine() {
    TForm1 form({"-file:" + In(), "-input:titxt", "-zhex", "-zlower", "-spaces:0"});
    QStringList errors;
    form.SetErrorReporter([&errors](const QString& m, const QString&) { errors << m; });
    form.StartupSequence();
    QVERIFY(errors.isEmpty());
    QCOMPARE(form.Memo1->PlainText(), QString("My_Array:\nabcd"));
    QCOMPARE(form.ExitStatus(), 0);
  }

  void aNewSwitchThatDoesNotApplyGoesToTheErrorBox() {
    TForm1 form({"-file:" + In(), "-input:titxt", "-mhx2pas", "-zlower"});
    QStringList errors;
    form.SetErrorReporter([&errors](const QString& m, const QString&) { errors << m; });
    form.FormActivate();
    QCOMPARE(errors, QStringList{"-zlower does not apply to -mhx2pas: it is for -zhex."});
    QCOMPARE(form.ExitStatus(), 1);
  }
};

QTEST_MAIN(RowsFormTest)
#include "RowsFormTest.moc"
