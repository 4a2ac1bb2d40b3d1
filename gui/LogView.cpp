/*
 * Shows a log of possibly millions of lines in a scrolling view and lets the user select and copy
 * from it. The content is a sequence of segments, each either a shared listing or lines added one
 * by one, and line numbers run across all of them. Bytes become characters only when a line is
 * measured, painted or copied, so painting costs as much as the visible rows and not the whole
 * log. Changes to the content go through ContentChanged, which drops the selection and recomputes
 * the scroll ranges. The selection is the span between an anchor and a cursor in either order, so
 * code that uses it sorts the two first.
 */
#include "LogView.h"

#include <cmath>


#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <climits>

namespace {

// Pixels left free before the first column and above the first row. Painting, the row and column
// counts and PosAt all use it; they must agree, or clicks land beside the characters drawn.
constexpr int kMargin = 2;

// Windows-1252 for 0x80 to 0x9F. The five bytes it leaves undefined stay
// themselves (U+0081 ...), as Windows maps them, so every byte keeps a
// character of its own.
constexpr std::array<char16_t, 32> kHigh1252{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives one character for each byte, so a column number is also a byte offset in the line. For
// example 0x0A becomes U+240A, and 0x93 takes entry 0x13 of the table.
char16_t CharOf(unsigned char b) {
  if (b < 0x20) return static_cast<char16_t>(0x2400 + b);
  if (b == 0x7F) return 0x2421;
  if (b >= 0x80 && b < 0xA0) return kHigh1252[b - 0x80];
  return b;
}

// The byte a control character of the log stands for: a control picture
// (U+2400 to U+241F, U+2421 for DEL) or one of the five C1 bytes; -1 for
// any other character.
int ControlByte(char16_t c) {
  // Undoes CharOf for the control range: U+240A gives 0x0A, which PaintLine then has drawn as the
  // digits 0 and A.
  if (c >= 0x2400 && c < 0x2420) return c - 0x2400;
  if (c == 0x2421) return 0x7F;
  if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) return c;
  return -1;
}

// Scroll bars take int while lines are counted in qsizetype. A negative value, as when 10 lines
// stand in 30 rows, becomes 0, which leaves nothing to scroll.
int ClampToInt(qsizetype v) { return static_cast<int>(std::clamp<qsizetype>(v, 0, INT_MAX)); }

// The selected text, built only when someone asks for it and not kept: a
// selection of millions of lines is copied at once, its bytes are made from
// the listing when it is pasted and let go afterwards.
class LazyText : public QMimeData {
 public:
  // Holds a LogContent of its own, so the log may be cleared or extended before the paste; the
  // shared pointers in it keep the listings alive. Line l1 is included, column c1 is not.
  LazyText(LogContent content, qsizetype l0, qsizetype c0, qsizetype l1, qsizetype c1)
      : content_(std::move(content)), l0_(l0), c0_(c0), l1_(l1), c1_(c1) {}

  QStringList formats() const override {
    return {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")};
  }
  bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

 protected:
  // Another program asks for bytes, this one for text: each gets its own
  // form, made from the listing.
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    // A type that formats() does not offer yields an invalid QVariant, so no text is built for it.
    if (!hasFormat(mimeType)) return {};
    if (type == QMetaType::fromType<QByteArray>()) return content_.CopiedUtf8(l0_, c0_, l1_, c1_);
    return content_.Copied(l0_, c0_, l1_, c1_);
  }

 private:
  LogContent content_;
  qsizetype l0_, c0_, l1_, c1_;
};

}  // namespace

// The string is allocated without being filled, which is sound because the loop writes every
// element: the result has exactly as many characters as there are bytes.
QString DecodeLogBytes(std::string_view bytes) {
  QString s(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = s.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = QChar(CharOf(static_cast<unsigned char>(bytes[i])));
  return s;
}

QString DecodeUserText(std::string_view bytes) {
  // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
  // next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Decoding happens on the conversion to QString, so the result must be stored as one before
  // hasError() is asked. A single invalid byte sends the whole text to DecodeLogBytes, not just
  // that byte.
  QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return utf8.hasError() ? DecodeLogBytes(bytes) : text;
}

void LogContent::Clear() {
  segments_.Clear();
  // The longest length otherwise only grows, so it has to be reset together with the lines.
  longest_ = 0;
}

void LogContent::Append(const QString& line) {
  // Single lines can't join a listing's segment. After a listing, or in an empty log, a segment
  // with a null list is opened, and later lines gather there until the next listing comes.
  if (segments_.Empty() || segments_.Last().list) segments_.Open({});
  segments_.Last().own.push_back(line);
  segments_.Grow();
  longest_ = std::max(longest_, line.size());
}

void LogContent::AppendAll(std::shared_ptr<const TextLines> lines) {
  if (!lines || lines->Empty()) return;
  // Measured in bytes. Decoded UTF-8 never has more characters than bytes, so this may be too
  // large for such a line but never too small, and the scroll range reaches every column.
  longest_ = std::max(longest_, static_cast<qsizetype>(lines->LongestLine()));
  // Read before the call below, because the pointer is moved from in the same argument list.
  const std::size_t count = lines->Count();
  segments_.Open({std::move(lines), {}}, count);
}

qsizetype LogContent::LineLength(qsizetype i) const {
  std::size_t at = 0;
  const Run& r = segments_.Find(static_cast<std::size_t>(i), at).run;
  if (!r.list) return r.own[at].size();
  // Raw and ASCII lines have one character a byte, so their length is known without building the
  // text. Other lines must be decoded to be counted. Text() makes the same distinction; if the two
  // differed, columns and selections would no longer fit the text.
  if (r.list->IsRaw(at) || r.list->IsAscii(at)) return static_cast<qsizetype>(r.list->LineLength(at));
  return DecodeUserText(r.list->Line(at)).size();
}

QString LogContent::Text(qsizetype i, qsizetype from, qsizetype to) const {
  std::size_t at = 0;
  const Run& r = segments_.Find(static_cast<std::size_t>(i), at).run;
  if (!r.list) return r.own[at].mid(from, to - from);
  if (!r.list->IsRaw(at) && !r.list->IsAscii(at)) return DecodeUserText(r.list->Line(at)).mid(from, to - from);
  // Negative bounds would turn into huge values when cast to size_t, and an end before the start
  // is made an empty part: from 5 to 3 becomes 5 to 5.
  from = std::max<qsizetype>(from, 0);
  to = std::max(to, from);
  return DecodeLogBytes(r.list->LinePart(at, static_cast<std::size_t>(from), static_cast<std::size_t>(to)));
}

namespace {

// Appends an ASCII chunk: each byte is its character.
void AppendAscii(QString& out, std::string_view chunk) {
  // The old size is taken first, as it is where the new characters start once the string has
  // grown. The cast to unsigned char below prevents sign extension.
  const qsizetype at = out.size();
  out.resize(at + static_cast<qsizetype>(chunk.size()));
  char16_t* q = reinterpret_cast<char16_t*>(out.data()) + at;
  for (char c : chunk) *q++ = static_cast<unsigned char>(c);
}
// ASCII is the same in UTF-8, so the bytes go over unchanged. These overloads let one Copy
// template build both the QString and the UTF-8 form.
void AppendAscii(QByteArray& out, std::string_view chunk) { out.append(chunk.data(), static_cast<qsizetype>(chunk.size())); }
void AppendText(QString& out, const QString& text) { out += text; }
void AppendText(QByteArray& out, const QString& text) { out += text.toUtf8(); }

}  // namespace

// Used only to reserve room, so it need not be exact: a result that outgrows it is reallocated. A
// line of its own counts three bytes a character, the most a UTF-16 unit takes in UTF-8, plus one
// for the line break.
qsizetype LogContent::CopySize(qsizetype l0, qsizetype l1) const {
  qsizetype size = 0;
  segments_.ForEach(static_cast<std::size_t>(l0), static_cast<std::size_t>(l1) + 1,
                    [&](const Segment& s, std::size_t a, std::size_t b) {
                      if (s.run.list) {
                        size += static_cast<qsizetype>(s.run.list->TextBytes(1, a, b));
                        return;
                      }
                      for (std::size_t i = a; i < b; ++i) size += s.run.own[i].size() * 3 + 1;
                    });
  return size;
}

// Counts the consecutive lines whose bytes can be copied unconverted. `local` is the index within
// the segment of the log's line `from`, so both advance together; 0 means the first line already
// needs decoding.
qsizetype LogContent::PlainRun(const Segment& s, std::size_t local, qsizetype from, qsizetype end) const {
  qsizetype run = 0;
  while (from + run < end && !s.run.list->IsRaw(local + static_cast<std::size_t>(run)) &&
         s.run.list->IsAscii(local + static_cast<std::size_t>(run)))
    ++run;
  return run;
}

template <typename Out>
Out LogContent::Copy(qsizetype l0, qsizetype c0, qsizetype l1, qsizetype c1) const {
  // Room for all of it at once: whole lines of a listing are written
  // straight from it, the others converted one by one.
  Out out;
  out.reserve(CopySize(l0, l1) + 16);
  for (qsizetype i = l0; i <= l1;) {
    std::size_t local = 0;
    const Segment& s = segments_.Find(static_cast<std::size_t>(i), local);
    // Whole plain lines of a listing, up to the last line of the range.
    const qsizetype end = std::min(l1, static_cast<qsizetype>(s.first + s.count));
    // The first line is never part of a run because it may start at c0, and `end` excludes l1
    // because that may stop at c1. WriteText ends every line with a break, which is right here
    // since another line always follows a run.
    const qsizetype run = s.run.list && i != l0 ? PlainRun(s, local, i, end) : 0;
    if (run > 0) {
      s.run.list->WriteText(
          "\n", [&out](std::string_view chunk) { AppendAscii(out, chunk); }, local,
          local + static_cast<std::size_t>(run));
      i += run;
      continue;
    }
    AppendText(out, Text(i, i == l0 ? c0 : 0, i == l1 ? c1 : LineLength(i)));
    // The last line gets no break, so the text ends exactly at c1.
    if (i != l1) out += '\n';
    ++i;
  }
  return out;
}

QString LogContent::Copied(qsizetype l0, qsizetype c0, qsizetype l1, qsizetype c1) const {
  return Copy<QString>(l0, c0, l1, c1);
}

QByteArray LogContent::CopiedUtf8(qsizetype l0, qsizetype c0, qsizetype l1, qsizetype c1) const {
  return Copy<QByteArray>(l0, c0, l1, c1);
}

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
  // With both bars always shown, the viewport keeps its size when the ranges change, so
  // UpdateScrollBars can't set off another resize by making a bar appear or vanish.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  // In milliseconds: a drag held outside the view scrolls about 25 steps a second.
  autoScroll_.setInterval(40);
  connect(&autoScroll_, &QTimer::timeout, this, &LogView::AutoScrollStep);
}

void LogView::Clear() {
  content_.Clear();
  ContentChanged();
}

void LogView::Append(std::string_view line) {
  content_.Append(DecodeUserText(line));
  ContentChanged();
}

void LogView::AppendAll(std::shared_ptr<const TextLines> lines) {
  content_.AppendAll(std::move(lines));
  ContentChanged();
}

void LogView::ContentChanged() {
  // Positions refer to the content before the change, so they are reset; equal positions mean that
  // nothing is selected.
  anchor_ = cursor_ = Pos{};
  UpdateScrollBars();
  viewport()->update();
}

void LogView::UpdateScrollBars() {
  QFontMetricsF fm(font());
  // Width and height of a cell are kept at 1 or more because painting and PosAt divide by them.
  charWidth_ = std::max<qreal>(1, fm.horizontalAdvance(QLatin1Char('0')));
  lineHeight_ = std::max(1, static_cast<int>(std::ceil(fm.lineSpacing())));
  // Counts whole rows only. With a height of 602 and lines of 15 there are 40 rows, so 1000 lines
  // give a maximum of 960 and the last line ends up fully visible.
  int rows = std::max(1, (viewport()->height() - kMargin) / lineHeight_);
  int cols = std::max(1, static_cast<int>((viewport()->width() - 2 * kMargin) / charWidth_));
  verticalScrollBar()->setRange(0, ClampToInt(content_.LineCount() - rows));
  verticalScrollBar()->setPageStep(rows);
  verticalScrollBar()->setSingleStep(1);
  // The extra column leaves room after the longest line, where its selected line break is shown.
  horizontalScrollBar()->setRange(0, ClampToInt(content_.LongestLine() + 1 - cols));
  horizontalScrollBar()->setPageStep(cols);
  horizontalScrollBar()->setSingleStep(1);
}

void LogView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void LogView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setFont(font());
  const qsizetype first = verticalScrollBar()->value();
  // One row more than fits whole, so that a line cut off by the lower edge is painted too.
  const int rows = viewport()->height() / lineHeight_ + 1;
  for (int r = 0; r < rows && first + r < content_.LineCount(); ++r) {
    const qreal top = kMargin + r * lineHeight_;
    // The selection is a filled background, so it has to come before the text.
    PaintSelection(p, first + r, top);
    PaintLine(p, first + r, top);
  }
  // The keyboard focus shows as a frame, as on any other control.
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1));
    p.setBrush(Qt::NoBrush);
    // Moving the edges in by half a pixel puts the one-pixel pen on the outermost pixels, inside
    // the viewport.
    p.drawRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

void LogView::PaintSelection(QPainter& p, qsizetype i, qreal top) {
  const Pos s = std::min(anchor_, cursor_);
  const Pos e = std::max(anchor_, cursor_);
  if (!HasSelection() || i < s.line || i > e.line) return;
  // The part of this line between s and e, and its line break.
  const qsizetype firstCol = horizontalScrollBar()->value();
  const qsizetype from = i == s.line ? s.col : 0;
  // The added column stands for the line break, so an empty line within a selection still shows as
  // selected.
  const qsizetype to = i == e.line ? e.col : content_.LineLength(i) + 1;
  const qreal width = viewport()->width();
  // Columns count from the first visible one. With a cell width of 7, column 5 at a scroll value
  // of 2 starts at 2 + 3 * 7 = 23. A start scrolled out to the left is cut to 0, and x1 falls to
  // x0 or below when the whole part is out of view.
  const qreal x0 = std::max<qreal>(0, kMargin + static_cast<qreal>(from - firstCol) * charWidth_);
  const qreal x1 = std::min(width, kMargin + static_cast<qreal>(to - firstCol) * charWidth_);
  if (x1 > x0) p.fillRect(QRectF(x0, top, x1 - x0, lineHeight_), palette().brush(QPalette::Highlight));
}

void LogView::PaintLine(QPainter& p, qsizetype i, qreal top) {
  const qsizetype firstCol = horizontalScrollBar()->value();
  // Two more than the rounded-down count, to cover characters cut off at the right edge.
  const qsizetype cols = static_cast<qsizetype>(viewport()->width() / charWidth_) + 2;
  const qsizetype length = content_.LineLength(i);
  if (firstCol >= length) return;
  const QString text = content_.Text(i, firstCol, std::min(length, firstCol + cols));
  const qreal baseline = top + QFontMetricsF(font()).ascent();
  const QPalette& pal = palette();
  const bool plain =
      std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
  // Printable ASCII with no selection is drawn in one call, which is faster but relies on the font
  // advancing by charWidth_ for each character.
  if (plain && !HasSelection()) {
    p.setPen(pal.color(QPalette::Text));
    p.drawText(QPointF(kMargin, baseline), text);
    return;
  }
  // One character a column, whatever the width of a fallback glyph.
  const Pos s = std::min(anchor_, cursor_);
  const Pos e = std::max(anchor_, cursor_);
  for (qsizetype k = 0; k < text.size(); ++k) {
    const Pos at{i, firstCol + k};
    // The start belongs to the selection and the end does not, matching what Copied() returns.
    const bool selected = HasSelection() && at < e && !(at < s);
    p.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    const qreal x = kMargin + static_cast<qreal>(k) * charWidth_;
    const int byte = ControlByte(text[k].unicode());
    if (byte >= 0)
      DrawControlByte(p, QRectF(x, top, charWidth_, lineHeight_), byte);
    else
      p.drawText(QPointF(x, baseline), QString(text[k]));
  }
}

void LogView::DrawControlByte(QPainter& painter, const QRectF& cell, int byte) const {
  // The byte's two hex digits one above the other, each half the line high:
  // legible at the log's size, in the one column the byte takes, and
  // unlike any letter the log shows.
  static const char kDigits[] = "0123456789ABCDEF";
  QFont small = font();
  small.setPixelSize(std::max(5, static_cast<int>(cell.height() / 2)));
  small.setBold(true);
  // The smaller font must not stay set for the characters PaintLine draws next. The pen is left
  // alone, so the digits take the colour chosen for selected or normal text.
  painter.save();
  painter.setFont(small);
  const QFontMetricsF fm(small);
  const qreal half = cell.height() / 2;
  for (int k = 0; k < 2; ++k) {
    const QString digit(QLatin1Char(kDigits[k == 0 ? (byte >> 4) & 15 : byte & 15]));
    const qreal x = cell.left() + (cell.width() - fm.horizontalAdvance(digit)) / 2;
    // Centres a capital's height in its half of the cell. With a half of 8 and a cap height of 6
    // the baseline lies 7 below the top of that half, leaving 1 above and 1 below.
    const qreal baseline = cell.top() + k * half + (half + fm.capHeight()) / 2;
    painter.drawText(QPointF(x, baseline), digit);
  }
  painter.restore();
}

void LogView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void LogView::ShowLine(qsizetype line) {
  QScrollBar* v = verticalScrollBar();
  const int rows = std::max(1, v->pageStep());
  if (line < v->value()) v->setValue(ClampToInt(line));
  else if (line >= v->value() + rows) v->setValue(ClampToInt(line - rows + 1));
}

LogView::Pos LogView::PosAt(const QPoint& point) const {
  Pos pos;
  if (content_.LineCount() == 0) return pos;
  // Integer division rounds toward zero and would give row 0 for a point just above the view, so
  // -1 is set explicitly to let an upward drag reach the line above. The empty log has returned
  // already, as the clamp below needs a last line.
  qsizetype row = point.y() < kMargin ? -1 : (point.y() - kMargin) / lineHeight_;
  pos.line = std::clamp<qsizetype>(verticalScrollBar()->value() + row, 0, content_.LineCount() - 1);
  // Rounds to the nearest gap between characters: with a width of 7, x = 12 gives column 1 and x =
  // 13 gives column 2. The clamp below still allows the position after the last character.
  qsizetype col = horizontalScrollBar()->value() + static_cast<qsizetype>(std::lround((point.x() - kMargin) / charWidth_));
  pos.col = std::clamp<qsizetype>(col, 0, content_.LineLength(pos.line));
  return pos;
}

void LogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  cursor_ = PosAt(event->position().toPoint());
  // Shift keeps the old anchor, so the click extends the selection. Without it both ends meet and
  // the old selection is gone.
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = cursor_;
  selecting_ = true;
  viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_) return;
  // Kept because the timer brings no mouse position: a pointer held still outside the view goes on
  // scrolling from this point.
  dragPoint_ = event->position().toPoint();
  // Dragging past an edge scrolls, and goes on scrolling while the button
  // is held there.
  if (viewport()->rect().contains(dragPoint_)) {
    autoScroll_.stop();
    cursor_ = PosAt(dragPoint_);
    viewport()->update();
    return;
  }
  AutoScrollStep();
  // Starting an active timer would restart its interval, and steady mouse movement would keep
  // putting off the next step.
  if (!autoScroll_.isActive()) autoScroll_.start();
}

void LogView::AutoScrollStep() {
  if (!selecting_) {
    autoScroll_.stop();
    return;
  }
  const QPoint pt = dragPoint_;
  if (pt.y() < 0) verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
  if (pt.y() > viewport()->height()) verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
  if (pt.x() < 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1);
  if (pt.x() > viewport()->width()) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1);
  // The pointer may not have moved, but the scroll values have, so the same point now lies on
  // another line or column.
  cursor_ = PosAt(pt);
  viewport()->update();
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
  // The release that follows a double click finds selecting_ false and goes to the base class, so
  // the line is not published twice.
  if (event->button() != Qt::LeftButton || !selecting_) return QAbstractScrollArea::mouseReleaseEvent(event);
  selecting_ = false;
  autoScroll_.stop();
  if (HasSelection()) PublishSelection(true);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click selects the whole line.
  if (event->button() != Qt::LeftButton || content_.LineCount() == 0) return;
  Pos at = PosAt(event->position().toPoint());
  anchor_ = {at.line, 0};
  cursor_ = {at.line, content_.LineLength(at.line)};
  // Ends the drag state, so that small movements before the button is released don't shrink the
  // selected line.
  selecting_ = false;
  PublishSelection(true);
  viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy || (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier)) {
    Copy();
    return;
  }
  if (event == QKeySequence::SelectAll) {
    SelectAll();
    return;
  }
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Home: (ctrl ? v : h)->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: (ctrl ? v : h)->triggerAction(QAbstractSlider::SliderToMaximum); break;
    // Returns without reaching accept(), so the base class decides what becomes of an unknown key.
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(tr("&Copy"), this, &LogView::Copy);
  copy->setEnabled(HasSelection());
  menu.addAction(tr("Select &All"), this, &LogView::SelectAll);
  menu.exec(event->globalPos());
}

void LogView::SelectAll() {
  if (content_.LineCount() == 0) return;
  anchor_ = {0, 0};
  // Ends after the last character, so no line break follows the last line.
  cursor_ = {content_.LineCount() - 1, content_.LineLength(content_.LineCount() - 1)};
  PublishSelection(true);
  viewport()->update();
}

void LogView::PublishSelection(bool primary) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Without a selection the clipboard keeps what it held.
  if (!clipboard || !HasSelection()) return;
  // The primary selection, filled just by selecting, exists only on some platforms, such as X11.
  // Elsewhere selecting publishes nothing and an explicit Copy() is needed.
  if (primary && !clipboard->supportsSelection()) return;
  Pos s = std::min(anchor_, cursor_);
  Pos e = std::max(anchor_, cursor_);
  // The clipboard takes ownership of the object. Start and end are passed sorted because a drag
  // may run backwards.
  clipboard->setMimeData(new LazyText(content_, s.line, s.col, e.line, e.col),
                         primary ? QClipboard::Selection : QClipboard::Clipboard);
}

void LogView::Copy() { PublishSelection(false); }

// Unlike Copy(), this builds the whole text at once, in memory proportional to the log.
QString LogView::PlainText() const {
  if (content_.LineCount() == 0) return {};
  qsizetype last = content_.LineCount() - 1;
  return content_.Copied(0, 0, last, content_.LineLength(last));
}
