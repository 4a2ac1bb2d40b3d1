// Micro-benchmarks of the conversion core: where the time of a conversion
// goes. Inputs are made in a temporary folder.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "languages/Language.h"
#include "loaders/Loaders.h"
#include "stages/Stages.h"
#include "state/State.h"

namespace {

// The folder is made on the first call and kept in a static, so later calls in the same process
// give paths in that one folder. The random number in its name keeps separate runs apart.
std::filesystem::path TempPath(const std::string& name) {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tabulatrix-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir / name;
}

// The fixed seed gives the same bytes for the same n on each call, so repeated set-ups measure the
// same input. The cast keeps the low 8 bits of each generated number.
std::vector<std::uint8_t> RandomBytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::mt19937 rng(42);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

// An S2 file of `mib` MiB of data in 32-byte records, with a hole every 64 KiB.
std::string MakeS2File(std::size_t mib) {
  // 16 MiB is the largest usable size: an S2 address has 24 bits, and the last record of 16 MiB
  // starts at FFFFE0.
  std::string path = TempPath("s2-" + std::to_string(mib) + ".mhx").string();
  // Google Benchmark may call a benchmark function several times while it settles the iteration
  // count; later calls reuse the file.
  if (std::filesystem::exists(path)) return path;
  std::vector<std::uint8_t> data = RandomBytes(mib << 20);
  std::ofstream out(path, std::ios::binary);
  char line[128];
  for (std::size_t a = 0; a < data.size(); a += 32) {
    if ((a & 0xFFFF) == 0x8000) continue;
    // The count 36 (0x24) covers 3 address bytes, 32 data bytes and the checksum, and is itself
    // summed with the address. For a = 0x8020 the sum starts at 36 + 0 + 128 + 32 = 196.
    unsigned sum = static_cast<unsigned>(36 + (a >> 16 & 0xFF) + (a >> 8 & 0xFF) + (a & 0xFF));
    int n = std::snprintf(line, sizeof line, "S224%06zX", a);
    for (std::size_t k = 0; k < 32; ++k) {
      n += std::snprintf(line + n, sizeof line - n, "%02X", data[a + k]);
      sum += data[a + k];
    }
    // The checksum is the low byte of the sum's complement. The whole line takes 4 + 6 + 64 + 2 +
    // 2 = 78 characters, which fits the buffer.
    n += std::snprintf(line + n, sizeof line - n, "%02X\r\n", ~sum & 0xFF);
    out.write(line, n);
  }
  // The end record follows the same rule: count 04 and a zero address sum to 4, whose complement
  // is FB.
  out << "S804000000FB\r\n";
  return path;
}

// The render stage of one target.
void Make(State& state, const Target& target, const std::string& output = {}) {
  RenderRequest request;
  request.indent = 10;
  request.perLine = 16;
  request.name = state.ArrayName;
  request.outputFile = output;
  Render(target, state.ByteImage, state.Facts, request, *state.OutputLines);
}

void Generator(benchmark::State& st, const Language& language) {
  State state;
  state.ByteImage.Assign(RandomBytes(static_cast<std::size_t>(st.range(0)) << 20));
  for (auto _ : st) {
    // Each pass starts with new, empty lines, so results do not pile up over the iterations.
    state.OutputLines = std::make_shared<TextLines>();
    Make(state, {&language, nullptr});
    // The text is made as it is written: here into nothing.
    std::size_t bytes = 0;
    state.OutputLines->WriteText("\r\n", [&bytes](std::string_view chunk) { bytes += chunk.size(); });
    benchmark::DoNotOptimize(bytes);
  }
  // The rate counts bytes of the image, not of the longer text made from them.
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(state.ByteImage.size()));
}

void BM_MakeCArray(benchmark::State& st) { Generator(st, kCLanguage); }
void BM_MakePasArray(benchmark::State& st) { Generator(st, kPascalLanguage); }
BENCHMARK(BM_MakeCArray)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakePasArray)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_LoadBinFile(benchmark::State& st) {
  std::string path = TempPath("bin").string();
  auto bytes = RandomBytes(static_cast<std::size_t>(st.range(0)) << 20);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first load.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  for (auto _ : st) benchmark::DoNotOptimize(LoadBinFile(path));
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadBinFile)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_LoadMhxFile(benchmark::State& st) {
  std::string path = MakeS2File(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(LoadMhxFile(path, ImageOptions{}));
  // Here the rate counts the file's text: 78 characters for 32 data bytes, about 2.4 times the
  // image.
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadMhxFile)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_SaveOutputFile(benchmark::State& st) {
  State state;
  state.ByteImage.Assign(RandomBytes(static_cast<std::size_t>(st.range(0)) << 20));
  Make(state, {&kCLanguage, nullptr});
  std::string path = TempPath("out.c").string();
  // Overwriting keeps the file at one size; appending would make it grow with each iteration.
  for (auto _ : st) SaveOutputFile(*state.OutputLines, path, true);
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(state.OutputLines->TextBytes(2)));
}
BENCHMARK(BM_SaveOutputFile)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_WriteBinFile(benchmark::State& st) {
  State state;
  state.ByteImage.Assign(RandomBytes(16 << 20));
  std::string path = TempPath("out.bin").string();
  for (auto _ : st) {
    state.OutputLines = std::make_shared<TextLines>();
    const Target target{nullptr, &kBinaryWriter};
    Make(state, target, path);
    Deliver(target, *state.OutputLines, state.ByteImage, state.Facts, RenderRequest{}, {path, true}, nullptr);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(state.ByteImage.size()));
}
BENCHMARK(BM_WriteBinFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(TempPath("").parent_path() / TempPath("").filename());
  return 0;
}
