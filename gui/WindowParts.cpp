#include "WindowParts.h"

#include <QDir>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>

QPoint StartPosition(const QRect& available, const QSize& frame) {
  int x = std::min(kDesignPosition.x(), available.right() + 1 - frame.width());
  int y = std::min(kDesignPosition.y(), available.bottom() + 1 - frame.height());
  return {std::max(x, available.left()), std::max(y, available.top())};
}

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& message, const QString& fileName) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Tabulatrix"), message,
                                           QMessageBox::Ok, parent);
  if (!fileName.isEmpty()) box->setInformativeText(fileName);
  // A title bar with the close button only: the box cannot be minimized or
  // resized.
  box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // A message box sizes itself by its text; a short text would leave a
  // window manager room for "Tab…rix" only.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
    grid->addItem(new QSpacerItem(320, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                  grid->columnCount());
  return box;
}

QIcon ProgramIcon() {
  // Every size the build put into the resources (tabulatrix-<size>.png).
  QIcon icon;
  const QDir icons(QStringLiteral(":/icons"));
  for (const QString& file : icons.entryList({QStringLiteral("tabulatrix-*.png")})) {
    const int size = file.section(QLatin1Char('-'), 1).section(QLatin1Char('.'), 0, 0).toInt();
    icon.addFile(icons.filePath(file), QSize(size, size));
  }
  return icon;
}

