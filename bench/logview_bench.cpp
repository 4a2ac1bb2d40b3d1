// How long after the core has finished the log area shows a large result,
// and how much memory it adds. Prints one line a size.
//
//   logview_bench [MiB ...]      (default: 1 16 64; a 64 MiB binary makes
//                                 4,194,304 value lines at 16 a line)

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "Convert.h"
#include "LogView.h"

namespace {

long RssKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  std::string unit;
  while (status >> key >> value >> unit)
    if (key == "VmRSS:") return value;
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

  std::printf("%8s %10s %12s %12s %14s\n", "MiB", "lines", "show ms", "scroll ms", "view adds MiB");
  for (int mib : sizes) {
    State state;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(mib) << 20);
    std::mt19937 rng(1);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    state.ByteImage.Assign(bytes);
    bytes = {};
    MakeCArray(state, 10, 16);

    LogView view;
    view.resize(681, 249);
    view.show();
    SpinUntilIdle();
    long before = RssKiB();

    // From "the core has finished" to "the first page is painted and the
    // event loop is idle", as a command's step of showing its lines.
    QElapsedTimer timer;
    timer.start();
    view.Clear();
    view.AppendAll(state.OutputLines);
    view.repaint();
    SpinUntilIdle();
    double showMs = timer.nsecsElapsed() / 1e6;
    long after = RssKiB();

    timer.restart();
    for (int i = 0; i < 50; ++i) {
      view.verticalScrollBar()->triggerAction(i % 2 ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum);
      view.repaint();
    }
    double scrollMs = timer.nsecsElapsed() / 1e6 / 50;

    std::printf("%8d %10zu %12.1f %12.2f %14.1f\n", mib, state.OutputLines->Count(), showMs, scrollMs,
                (after - before) / 1024.0);
  }
  return 0;
}
