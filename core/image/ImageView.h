#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "memory/PageBuffer.h"

// The bytes a listing is made from. Shared, so that a log can go on showing
// a listing after the program's image has been replaced by a new load.
struct ImageView {
  std::shared_ptr<const PageBuffer> buffer;
  std::size_t size = 0;
  const std::uint8_t* data() const {
    return buffer ? reinterpret_cast<const std::uint8_t*>(buffer->Data()) : nullptr;
  }
};
