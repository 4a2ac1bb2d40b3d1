// Tabulatrix: the window program.

#include <QApplication>

#include "Unit1.h"
#include "platform/System.h"

int main(int argc, char** argv) {
  sys::PrepareProcess();
  // The toolkit gets the program's name only: every argument goes through
  // the switch table. Its own settings come from its environment variables
  // (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE, QT_SCALE_FACTOR ...).
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argv[0], nullptr};
  QApplication app(toolkitArgc, toolkitArgv);
  QApplication::setApplicationName(QStringLiteral("Tabulatrix"));
  QApplication::setWindowIcon(ProgramIcon());
  TForm1 Form1(sys::ProgramArguments(argc, argv));
  Form1.show();
  const int status = app.exec();
  return status ? status : Form1.ExitStatus();
}
