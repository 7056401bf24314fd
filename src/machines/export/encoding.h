#pragma once
// What the picture encoders share: where their bytes go, and how they fail.

#include <functional>
#include <stdexcept>
#include <string_view>

namespace vx::exporter {

// Takes the bytes of a file as they are made; false when they cannot be
// written (the encoding then stops with an error).
using ByteSink = std::function<bool(std::string_view bytes)>;

// A picture could not be encoded or its bytes not written: one line.
struct EncodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vx::exporter
