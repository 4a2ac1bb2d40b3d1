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

constexpr int kMargin = 2;

// Windows-1252 for 0x80 to 0x9F. The five bytes it leaves undefined stay
// themselves (U+0081 ...), as Windows maps them, so every byte keeps a
// character of its own.
constexpr std::array<char16_t, 32> kHigh1252{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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
  if (c >= 0x2400 && c < 0x2420) return c - 0x2400;
  if (c == 0x2421) return 0x7F;
  if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) return c;
  return -1;
}

int ClampToInt(qsizetype v) { return static_cast<int>(std::clamp<qsizetype>(v, 0, INT_MAX)); }

// The selected text, built only when someone asks for it and not kept: a
// selection of millions of lines is copied at once, its bytes are made from
// the listing when it is pasted and let go afterwards.
class LazyText : public QMimeData {
 public:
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
    if (!hasFormat(mimeType)) return {};
    if (type == QMetaType::fromType<QByteArray>()) return content_.CopiedUtf8(l0_, c0_, l1_, c1_);
    return content_.Copied(l0_, c0_, l1_, c1_);
  }

 private:
  LogContent content_;
  qsizetype l0_, c0_, l1_, c1_;
};

}  // namespace

QString DecodeLogBytes(std::string_view bytes) {
  QString s(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = s.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = QChar(CharOf(static_cast<unsigned char>(bytes[i])));
  return s;
}

QString DecodeUserText(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return utf8.hasError() ? DecodeLogBytes(bytes) : text;
}

void LogContent::Clear() {
  segments_.clear();
  count_ = 0;
  longest_ = 0;
}

void LogContent::Append(const QString& line) {
  if (segments_.empty() || segments_.back().list) {
    segments_.push_back({});
    segments_.back().first = count_;
  }
  segments_.back().own.push_back(line);
  ++count_;
  longest_ = std::max(longest_, line.size());
}

void LogContent::AppendAll(std::shared_ptr<const TextLines> lines) {
  if (!lines || lines->Empty()) return;
  longest_ = std::max(longest_, static_cast<qsizetype>(lines->LongestLine()));
  Segment s;
  s.first = count_;
  count_ += static_cast<qsizetype>(lines->Count());
  s.list = std::move(lines);
  segments_.push_back(std::move(s));
}

const LogContent::Segment& LogContent::Find(qsizetype line, qsizetype& local) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), line,
                             [](qsizetype l, const Segment& s) { return l < s.first; });
  const Segment& s = *(it - 1);
  local = line - s.first;
  return s;
}

qsizetype LogContent::LineLength(qsizetype i) const {
  qsizetype local = 0;
  const Segment& s = Find(i, local);
  if (!s.list) return s.own[static_cast<std::size_t>(local)].size();
  const std::size_t at = static_cast<std::size_t>(local);
  if (s.list->IsRaw(at) || s.list->IsAscii(at)) return static_cast<qsizetype>(s.list->LineLength(at));
  return DecodeUserText(s.list->Line(at)).size();
}

QString LogContent::Text(qsizetype i, qsizetype from, qsizetype to) const {
  qsizetype local = 0;
  const Segment& s = Find(i, local);
  if (!s.list) return s.own[static_cast<std::size_t>(local)].mid(from, to - from);
  const std::size_t at = static_cast<std::size_t>(local);
  if (!s.list->IsRaw(at) && !s.list->IsAscii(at)) return DecodeUserText(s.list->Line(at)).mid(from, to - from);
  from = std::max<qsizetype>(from, 0);
  to = std::max(to, from);
  return DecodeLogBytes(s.list->LinePart(at, static_cast<std::size_t>(from), static_cast<std::size_t>(to)));
}

namespace {

// Appends an ASCII chunk: each byte is its character.
void AppendAscii(QString& out, std::string_view chunk) {
  const qsizetype at = out.size();
  out.resize(at + static_cast<qsizetype>(chunk.size()));
  char16_t* q = reinterpret_cast<char16_t*>(out.data()) + at;
  for (char c : chunk) *q++ = static_cast<unsigned char>(c);
}
void AppendAscii(QByteArray& out, std::string_view chunk) { out.append(chunk.data(), static_cast<qsizetype>(chunk.size())); }
void AppendText(QString& out, const QString& text) { out += text; }
void AppendText(QByteArray& out, const QString& text) { out += text.toUtf8(); }

}  // namespace

template <typename Out>
Out LogContent::Copy(qsizetype l0, qsizetype c0, qsizetype l1, qsizetype c1) const {
  Out out;
  // Room for all of it at once: whole lines of a listing are written
  // straight from it, the others converted one by one.
  qsizetype estimate = 0;
  for (const Segment& s : segments_) {
    qsizetype a = std::max(l0, s.first), b = std::min(l1 + 1, s.first + s.Count());
    if (a >= b) continue;
    if (s.list)
      estimate += static_cast<qsizetype>(
          s.list->TextBytes(1, static_cast<std::size_t>(a - s.first), static_cast<std::size_t>(b - s.first)));
    else
      for (qsizetype i = a; i < b; ++i) estimate += s.own[static_cast<std::size_t>(i - s.first)].size() * 3 + 1;
  }
  out.reserve(estimate + 16);
  for (qsizetype i = l0; i <= l1;) {
    qsizetype local = 0;
    const Segment& s = Find(i, local);
    qsizetype run = 0;
    if (s.list && i != l0) {
      // Whole plain lines of a listing, up to the last line of the range.
      const qsizetype end = std::min(l1, s.first + s.Count());
      while (i + run < end && !s.list->IsRaw(static_cast<std::size_t>(local + run)) &&
             s.list->IsAscii(static_cast<std::size_t>(local + run)))
        ++run;
    }
    if (run > 0) {
      s.list->WriteText(
          "\n", [&out](std::string_view chunk) { AppendAscii(out, chunk); }, static_cast<std::size_t>(local),
          static_cast<std::size_t>(local + run));
      i += run;
      continue;
    }
    const qsizetype from = i == l0 ? c0 : 0;
    const qsizetype to = i == l1 ? c1 : LineLength(i);
    AppendText(out, Text(i, from, to));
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
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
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
  anchor_ = cursor_ = Pos{};
  UpdateScrollBars();
  viewport()->update();
}

void LogView::UpdateScrollBars() {
  QFontMetricsF fm(font());
  charWidth_ = std::max<qreal>(1, fm.horizontalAdvance(QLatin1Char('0')));
  lineHeight_ = std::max(1, static_cast<int>(std::ceil(fm.lineSpacing())));
  int rows = std::max(1, (viewport()->height() - kMargin) / lineHeight_);
  int cols = std::max(1, static_cast<int>((viewport()->width() - 2 * kMargin) / charWidth_));
  verticalScrollBar()->setRange(0, ClampToInt(content_.LineCount() - rows));
  verticalScrollBar()->setPageStep(rows);
  verticalScrollBar()->setSingleStep(1);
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
  QFontMetricsF fm(font());
  const qsizetype first = verticalScrollBar()->value();
  const qsizetype firstCol = horizontalScrollBar()->value();
  const int rows = viewport()->height() / lineHeight_ + 1;
  const qsizetype cols = static_cast<qsizetype>(viewport()->width() / charWidth_) + 2;
  const Pos s = std::min(anchor_, cursor_);
  const Pos e = std::max(anchor_, cursor_);
  const QPalette& pal = palette();
  for (int r = 0; r < rows; ++r) {
    const qsizetype i = first + r;
    if (i >= content_.LineCount()) break;
    const qreal top = kMargin + r * lineHeight_;
    const qsizetype length = content_.LineLength(i);
    // Selection: the part of this line between s and e, and its line break.
    if (HasSelection() && i >= s.line && i <= e.line) {
      qsizetype from = i == s.line ? s.col : 0;
      qsizetype to = i == e.line ? e.col : length + 1;
      qreal x0 = kMargin + (from - firstCol) * charWidth_;
      qreal x1 = kMargin + (to - firstCol) * charWidth_;
      if (x1 > 0 && x0 < viewport()->width())
        p.fillRect(QRectF(std::max<qreal>(0, x0), top, std::min<qreal>(viewport()->width(), x1) - std::max<qreal>(0, x0),
                          lineHeight_),
                   pal.brush(QPalette::Highlight));
    }
    if (firstCol >= length) continue;
    const QString text = content_.Text(i, firstCol, std::min(length, firstCol + cols));
    const qreal baseline = top + fm.ascent();
    // One character a column, whatever the width of a fallback glyph.
    bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
    auto penAt = [&](qsizetype col) {
      bool selected = HasSelection() && Pos{i, col} < e && !(Pos{i, col} < s);
      return selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    };
    if (plain && !HasSelection()) {
      p.setPen(pal.color(QPalette::Text));
      p.drawText(QPointF(kMargin, baseline), text);
      continue;
    }
    for (qsizetype k = 0; k < text.size(); ++k) {
      p.setPen(penAt(firstCol + k));
      const int byte = ControlByte(text[k].unicode());
      if (byte >= 0)
        DrawControlByte(p, QRectF(kMargin + k * charWidth_, top, charWidth_, lineHeight_), byte);
      else
        p.drawText(QPointF(kMargin + k * charWidth_, baseline), QString(text[k]));
    }
  }
  // The keyboard focus shows as a frame, as on any other control.
  if (hasFocus()) {
    p.setPen(QPen(pal.color(QPalette::Highlight), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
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
  painter.save();
  painter.setFont(small);
  const QFontMetricsF fm(small);
  const qreal half = cell.height() / 2;
  for (int k = 0; k < 2; ++k) {
    const QString digit(QLatin1Char(kDigits[k == 0 ? (byte >> 4) & 15 : byte & 15]));
    const qreal x = cell.left() + (cell.width() - fm.horizontalAdvance(digit)) / 2;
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
  qsizetype row = point.y() < kMargin ? -1 : (point.y() - kMargin) / lineHeight_;
  pos.line = std::clamp<qsizetype>(verticalScrollBar()->value() + row, 0, content_.LineCount() - 1);
  qsizetype col = horizontalScrollBar()->value() + static_cast<qsizetype>(std::lround((point.x() - kMargin) / charWidth_));
  pos.col = std::clamp<qsizetype>(col, 0, content_.LineLength(pos.line));
  return pos;
}

void LogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  cursor_ = PosAt(event->position().toPoint());
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = cursor_;
  selecting_ = true;
  viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_) return;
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
  cursor_ = PosAt(pt);
  viewport()->update();
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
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
  cursor_ = {content_.LineCount() - 1, content_.LineLength(content_.LineCount() - 1)};
  PublishSelection(true);
  viewport()->update();
}

void LogView::PublishSelection(bool primary) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard || !HasSelection()) return;
  if (primary && !clipboard->supportsSelection()) return;
  Pos s = std::min(anchor_, cursor_);
  Pos e = std::max(anchor_, cursor_);
  clipboard->setMimeData(new LazyText(content_, s.line, s.col, e.line, e.col),
                         primary ? QClipboard::Selection : QClipboard::Clipboard);
}

void LogView::Copy() { PublishSelection(false); }

QString LogView::PlainText() const {
  if (content_.LineCount() == 0) return {};
  qsizetype last = content_.LineCount() - 1;
  return content_.Copied(0, 0, last, content_.LineLength(last));
}
