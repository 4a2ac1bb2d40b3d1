// Tabulatrix: the window program.

#include <QApplication>
#include <csignal>

#include "Unit1.h"

int main(int argc, char** argv) {
  // A file size limit must fail the write (and be reported), not kill us.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tabulatrix"));
  // QApplication has taken its own options (-platform ...) out of argv.
  TForm1 Form1(std::vector<std::string>(argv + 1, argv + argc));
  Form1.show();
  const int status = app.exec();
  return status ? status : Form1.ExitStatus();
}
