// How long after the core has loaded its input the log area shows a large
// Bin2c result, how much memory the process then holds beyond the input,
// and how long a copy of all lines and its paste take, with the memory
// after the paste against before the copy. Prints one line a size.
//
//   logview_bench [MiB ...]      (default: 1 16 64; a 64 MiB binary makes
//                                 4,194,304 value lines at 16 a line)

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "session/Session.h"
#include "languages/Language.h"
#include "state/State.h"
#include "loaders/Loaders.h"
#include "LogView.h"

namespace {

long RssKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Runs the event loop until it has nothing left to do.
void SpinUntilIdle() {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1, 16, 64};

  std::printf("%6s %9s %9s %10s %13s %11s %14s %12s\n", "MiB", "lines", "show ms", "scroll ms", "held-input MiB",
              "copy ms", "after-paste MiB", "as text ms");
  for (int mib : sizes) {
    long start = RssKiB();
    State state;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(mib) << 20);
    std::mt19937 rng(1);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    state.ByteImage.Assign(bytes);
    bytes = {};
    bytes.shrink_to_fit();

    LogView view;
    view.resize(681, 249);
    view.show();
    SpinUntilIdle();

    // From "the input is loaded" to "the first page is painted and the
    // event loop is idle": the generator, then the command's step of
    // showing its lines.
    QElapsedTimer timer;
    timer.start();
    const DeclarationOptions options;
    kCLanguage.render({state.ByteImage, state.Facts, 10, 16, state.ArrayName, options, state.Settings.OutputFile},
                      *state.OutputLines);
    view.Clear();
    view.AppendAll(state.OutputLines);
    view.repaint();
    SpinUntilIdle();
    double showMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double heldOverInput = static_cast<double>(RssKiB() - start) / 1024.0 - mib;

    timer.restart();
    for (int i = 0; i < 50; ++i) {
      view.verticalScrollBar()->triggerAction(i % 2 ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum);
      view.repaint();
    }
    double scrollMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / 50;

    // Ctrl+A, Ctrl+C, and a paste into another program, which takes the
    // text as UTF-8 bytes (the X11 clipboard asks for them).
    const long beforeCopy = RssKiB();
    timer.restart();
    view.SelectAll();
    view.Copy();
    qsizetype pasted = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain;charset=utf-8")).size();
    double copyMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double afterPaste = static_cast<double>(RssKiB() - beforeCopy) / 1024.0;
    if (pasted == 0) std::printf("nothing was pasted\n");
    // A paste into this program takes it as text (UTF-16, twice the bytes).
    timer.restart();
    qsizetype asText = QGuiApplication::clipboard()->text().size();
    double textMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    std::printf("%6d %9zu %9.1f %10.2f %14.1f %11.1f %14.1f %12.1f\n", mib, state.OutputLines->Count(), showMs,
                scrollMs, heldOverInput, copyMs, afterPaste, asText ? textMs : -1.0);
  }
  return 0;
}
