#pragma once

#include <memory>
#include <string_view>

#include "listing/TextLines.h"

// The window's log area as the core sees it. AppendAll receives the list
// itself so that a view can show it without copying; the core never changes
// a list while a log area holds it: a command begins a new one.
class LogArea {
 public:
  virtual ~LogArea() = default;
  virtual void Clear() = 0;
  virtual void Append(std::string_view line) = 0;
  virtual void AppendAll(std::shared_ptr<const TextLines> lines) = 0;
};

// A log area that keeps nothing, for callers that only want OutputLines.
class NullLog final : public LogArea {
 public:
  void Clear() override {}
  void Append(std::string_view) override {}
  void AppendAll(std::shared_ptr<const TextLines>) override {}
};
