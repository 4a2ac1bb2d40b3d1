// Makes the window's picture for the README: the example converted as the
// quick start does it, the window grabbed into a PNG.
//
//   build/tools/screenshot docs/tabulatrix-window.png
//   (QT_QPA_PLATFORM=offscreen where there is no display)

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

#include "Unit1.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screenshot OUT.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QString out = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));
  // The example as the quick start names it, from the source folder: the
  // picture shows no folder of the machine that made it.
  QDir::setCurrent(QStringLiteral(TABULATRIX_SOURCE));
  TForm1 form;
  form.show();
  QTimer::singleShot(0, [&] {
    form.Edit_InputFile->setText(QStringLiteral("examples/boot.mhx"));
    form.Edit_Einruecken->setText(QStringLiteral("2"));
    form.Button_Mhx2c->click();
    app.exit(form.grab().save(out) ? 0 : 1);
  });
  return app.exec();
}
