// The log area on its own: large results, selection by dragging, the
// focus frame, and how control bytes are drawn.

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QtMath>

#include "LogView.h"

class LogViewTest : public QObject {
  Q_OBJECT

 private slots:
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

  void controlBytesLookDistinct() {
    // Fonts have no glyph for most control bytes; the view draws each as
    // its code in one cell. One byte a line, so that every cell compared
    // sits at the same column.
    LogView view;
    view.resize(300, 260);
    auto lines = std::make_shared<TextLines>();
    const std::string bytes("\x00\x01\x07\x1B\x7F\x0A\x81\x8D\x9D", 9);
    Bytes image;
    image.Assign({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    lines->AddListing(Listing::Preview(image.View(), 0, 1), image.size());
    view.AppendAll(lines);
    view.show();
    const QImage shot = view.viewport()->grab().toImage();
    const QFontMetricsF fm(view.font());
    const int h = qCeil(fm.lineSpacing());
    const int w = qCeil(fm.horizontalAdvance(QChar('0')));
    // Preview lines start below the header and "(".
    auto cell = [&](int k) { return shot.copy(QRect(2, 2 + (k + 2) * h, w, h)); };
    const QImage blank = shot.copy(QRect(2 + 4 * w, 2 + 2 * h, w, h));
    // Legible: the code is drawn in more than a few pixels of the cell.
    auto ink = [&](const QImage& c) {
      int n = 0;
      for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) n += c.pixelColor(x, y) != blank.pixelColor(x, y);
      return n;
    };
    for (int a = 0; a < static_cast<int>(bytes.size()); ++a) {
      QVERIFY2(ink(cell(a)) >= 8, qPrintable(QString("byte %1 shows hardly anything").arg(a)));
      for (int b = a + 1; b < static_cast<int>(bytes.size()); ++b)
        QVERIFY2(cell(a) != cell(b), qPrintable(QString("bytes %1 and %2 look alike").arg(a).arg(b)));
    }
    // Copied text keeps the control pictures and the C1 bytes.
    QCOMPARE(view.Content().Text(5, 0, 1), QString::fromUtf16(u"\u241B"));
    QCOMPARE(view.Content().Text(8, 0, 1), QString::fromUtf16(u"\u0081"));
    QCOMPARE(view.Content().Text(10, 0, 1), QString::fromUtf16(u"\u009D"));
  }

  void logShowsItsFocus() {
    LogView view;
    view.resize(200, 80);
    view.show();
    view.activateWindow();
    view.setFocus();
    QTRY_VERIFY(view.hasFocus());
    const QImage focused = view.viewport()->grab().toImage();
    view.clearFocus();
    QTRY_VERIFY(!view.hasFocus());
    QVERIFY(view.viewport()->grab().toImage() != focused);
  }

  void dragPastTheEdgeKeepsScrolling() {
    LogView view;
    view.resize(300, 100);
    auto lines = std::make_shared<TextLines>();
    for (int i = 0; i < 1000; ++i) lines->Add("line " + std::to_string(i));
    view.AppendAll(lines);
    view.show();
    QWidget* vp = view.viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent outside(QEvent::MouseMove, QPointF(10, vp->height() + 20), vp->mapToGlobal(QPointF(10, vp->height() + 20)),
                        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &outside);
    const int after = view.verticalScrollBar()->value();
    // The mouse stands still outside; the view goes on scrolling.
    QTRY_VERIFY(view.verticalScrollBar()->value() >= after + 3);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(10, vp->height() + 20));
    const int released = view.verticalScrollBar()->value();
    QTest::qWait(200);
    QCOMPARE(view.verticalScrollBar()->value(), released);
  }

};

QTEST_MAIN(LogViewTest)
#include "LogViewTest.moc"
