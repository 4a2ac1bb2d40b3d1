#pragma once

// What the window is made with besides its form: where it opens, its error
// box, its icon.

#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

// The window's place and size with its frame, as designed.
constexpr QPoint kDesignPosition(182, 184);
constexpr QSize kDesignFrame(805, 355);

// Where the window goes at start: its design place, 182, 184, moved just
// far enough to lie inside the screen's available area.
QPoint StartPosition(const QRect& available, const QSize& frame);

// The error report's box: a stop icon, the message, OK, captioned
// "Tabulatrix", wide enough that a title bar shows the caption whole, with a
// close button only. `fileName`, when given, stands under the message: the
// file an error is about.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& message, const QString& fileName = {});

// The program's icon at the usual sizes.
QIcon ProgramIcon();

