#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

#include "listing/Segments.h"
#include "state/LogArea.h"
#include "state/State.h"

// What the log shows: lists handed over whole (shown from the core's own
// buffer, never copied) and single lines added one by one.
class LogContent {
 public:
  void Clear();
  void Append(const QString& line);
  void AppendAll(std::shared_ptr<const TextLines> lines);

  qsizetype LineCount() const { return static_cast<qsizetype>(segments_.Count()); }
  // Length of line i in characters (a list's line: one character a byte).
  qsizetype LineLength(qsizetype i) const;
  // Characters [from, to) of line i.
  QString Text(qsizetype i, qsizetype from, qsizetype to) const;
  qsizetype LongestLine() const { return longest_; }
  // Lines l0 (from column c0) to l1 (up to column c1) joined by '\n', as
  // they are copied: whole lines of a listing straight from it.
  QString Copied(qsizetype l0, qsizetype c0, qsizetype l1, qsizetype c1) const;
  // The same as UTF-8.
  QByteArray CopiedUtf8(qsizetype l0, qsizetype c0, qsizetype l1, qsizetype c1) const;

 private:
  // A list handed over whole, or, when it is null, lines added one by one.
  struct Run {
    std::shared_ptr<const TextLines> list;
    std::vector<QString> own;
  };
  using Segment = Segments<Run>::Segment;
  // Bytes that lines [l0, l1] take when copied, to make room at once.
  qsizetype CopySize(qsizetype l0, qsizetype l1) const;
  // Whole lines from `local` of a list that are its own text, up to `end`.
  qsizetype PlainRun(const Segment& s, std::size_t local, qsizetype from, qsizetype end) const;
  template <typename Out>
  Out Copy(qsizetype l0, qsizetype c0, qsizetype l1, qsizetype c1) const;

  Segments<Run> segments_;
  qsizetype longest_ = 0;
};

// Bytes of a list's line as characters: Windows-1252, with the control bytes
// as their Unicode control pictures and the five bytes Windows-1252 leaves
// undefined as the C1 characters of the same value, so that every byte
// shows as a character of its own and no line breaks or hides part of
// itself.
QString DecodeLogBytes(std::string_view bytes);

// Text from the user (an array name, a file name, an argument): UTF-8 where
// it is valid UTF-8, else as DecodeLogBytes.
QString DecodeUserText(std::string_view bytes);

// The read-only log area. Paints only the visible lines, so that millions of
// lines show as fast as ten; selection by mouse, Ctrl+A, Ctrl+C (the copied
// text is built only when it is pasted).
class LogView : public QAbstractScrollArea, public LogArea {
  Q_OBJECT
 public:
  explicit LogView(QWidget* parent = nullptr);

  void Clear() override;
  void Append(std::string_view line) override;
  void AppendAll(std::shared_ptr<const TextLines> lines) override;

  const LogContent& Content() const { return content_; }
  // All lines as the user would copy them, joined by '\n'.
  QString PlainText() const;
  void SelectAll();
  void Copy();
  // Scrolls as little as needed for the line to be visible.
  void ShowLine(qsizetype line);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct Pos {
    qsizetype line = 0;
    qsizetype col = 0;
    bool operator<(const Pos& o) const { return line < o.line || (line == o.line && col < o.col); }
    bool operator==(const Pos& o) const { return line == o.line && col == o.col; }
  };
  void ContentChanged();
  void UpdateScrollBars();
  // The parts of paintEvent: one line's selection, then its text.
  void PaintSelection(QPainter& painter, qsizetype line, qreal top);
  void PaintLine(QPainter& painter, qsizetype line, qreal top);
  Pos PosAt(const QPoint& point) const;
  bool HasSelection() const { return !(anchor_ == cursor_); }
  void PublishSelection(bool primary);
  // While a drag is outside the view, it scrolls on this step.
  void AutoScrollStep();
  // A control byte, drawn as its code in one cell: fonts have no glyph for
  // most of them, and those they have are unreadable at the log's size.
  void DrawControlByte(QPainter& painter, const QRectF& cell, int byte) const;

  LogContent content_;
  Pos anchor_;
  Pos cursor_;
  bool selecting_ = false;
  QPoint dragPoint_;
  QTimer autoScroll_;
  qreal charWidth_ = 7;
  int lineHeight_ = 14;
};
