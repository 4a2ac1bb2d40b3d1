#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/Bytes.h"
#include "image/ImageFacts.h"
#include "listing/TextLines.h"
#include "loaders/Loaders.h"

// What the fields and ArrayName hold at start-up.
constexpr std::string_view kInitialSpaces = "10";
constexpr std::string_view kInitialValuesPerLine = "16";
constexpr std::string_view kInitialArrayName = "My_Array";

// The texts a command reads when it runs; the two numbers stay text until
// the command parses them.
struct ConversionSettings {
  std::string InputFile;
  std::string OutputFile;
  std::string Spaces{kInitialSpaces};
  std::string ValuesPerLine{kInitialValuesPerLine};
};

// The switches given beyond the fields, as typed, each under its switch's
// text: flags with an empty text. A command reads them when it runs.
class SwitchTexts {
 public:
  void Set(std::string_view switchText, std::string value) { texts_[switchText] = {std::move(value)}; }
  // One more value of a switch that may be given again and again (-merge:).
  void Add(std::string_view switchText, std::string value) { texts_[switchText].push_back(std::move(value)); }
  bool Has(std::string_view switchText) const { return texts_.count(switchText) != 0; }
  // The last value; null when not given.
  const std::string* Get(std::string_view switchText) const {
    auto it = texts_.find(switchText);
    return it == texts_.end() ? nullptr : &it->second.back();
  }
  // The texts of the switches given.
  std::vector<std::string_view> Texts() const {
    std::vector<std::string_view> texts;
    texts.reserve(texts_.size());
    for (const auto& entry : texts_) texts.push_back(entry.first);
    return texts;
  }
  // Every value, in the order given.
  std::vector<std::string> All(std::string_view switchText) const {
    auto it = texts_.find(switchText);
    return it == texts_.end() ? std::vector<std::string>() : it->second;
  }

 private:
  std::map<std::string_view, std::vector<std::string>> texts_;
};

// What a front end holds: the settings and switches a command reads, and
// the last command's results. Each front end (and each test) owns a fresh
// one.
struct State {
  State() : OutputLines(std::make_shared<TextLines>()) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The last load's bytes, and where they lie.
  Bytes ByteImage;
  ImageFacts Facts;
  // The last command's lines. A command begins a new list, so that a log
  // still showing the old one keeps it.
  std::shared_ptr<TextLines> OutputLines;
  std::string ArrayName{kInitialArrayName};
  bool OverwriteFlag = false;
  ConversionSettings Settings;
  SwitchTexts Switches;
  // The last command's account for a console.
  Diagnostics Notes;
};
