/*
 * Runs the conversion commands from the settings to the log and the output file. A command empties
 * OutputLines, loads the image, parses the numbers, generates, and shows the lines. RunCommand
 * reaches the do_ functions through the command table.
 */
#include "Convert.h"
#include "CommandTable.h"
#include "IntParse.h"
#include "OutputStore.h"

void SaveOutputFile(const State& state, const std::string& fileName, bool overwrite) {
  if (fileName.empty()) return;
  OutputStore store(fileName, overwrite);
  state.OutputLines->WriteText("\r\n", [&store](std::string_view chunk) { store.Write(chunk); });
  // Adds the empty line after the last one, so appended results stand apart.
  store.Write("\r\n");
  store.Commit();
}

namespace {

using Loader = bool (*)(State&, const std::string&);
using Generator = void (*)(State&, int, int);

void ShowOutputLines(State& state) {
  state.Log->Clear();
  state.Log->AppendAll(state.OutputLines);
}

bool RunArrayCommand(State& state, Loader load, Generator generate) {
  state.EmptyOutputLines();
  bool loaded = load(state, state.Settings.InputFile);
  if (loaded) {
    // Parsed only after a good load: a bad number throws here, before the log is cleared.
    int perLine = ParseInt(state.Settings.ValuesPerLine);
    int spaces = ParseInt(state.Settings.Spaces);
    generate(state, spaces, perLine);
  }
  // Shown before saving, so the result stays in the log when the save throws.
  ShowOutputLines(state);
  // A failed load is no result: the output file keeps what it had.
  if (loaded) SaveOutputFile(state, state.Settings.OutputFile, state.OverwriteFlag);
  return loaded;
}

}  // namespace

bool do_Bin2Pas(State& state) { return RunArrayCommand(state, LoadBinFile, MakePasArray); }
bool do_Bin2c(State& state) { return RunArrayCommand(state, LoadBinFile, MakeCArray); }
bool do_Mhx2Pas(State& state) { return RunArrayCommand(state, LoadMhxFile, MakePasArray); }
bool do_Mhx2c(State& state) { return RunArrayCommand(state, LoadMhxFile, MakeCArray); }

bool do_Mhx2bin(State& state) {
  state.EmptyOutputLines();
  bool done = LoadMhxFile(state, state.Settings.InputFile);
  if (done) {
    const std::string outputName = state.Settings.OutputFile;
    int perLine = ParseInt(state.Settings.ValuesPerLine);
    int spaces = ParseInt(state.Settings.Spaces);
    // This stores the file before the log is updated, so a failed store leaves the log's earlier
    // content.
    WriteBinFile(state, spaces, perLine, outputName, state.OverwriteFlag);
    done = !outputName.empty();
  }
  ShowOutputLines(state);
  return done;
}

bool RunCommand(State& state, Command command) {
  const CommandInfo* info = FindCommand(command);
  return info ? info->run(state) : true;
}
