#pragma once
// The encoders of the build under test, as its program exports with them:
// giflib's and libpng's on Linux, the Windows build's own under wine.

#include "machines/export/encoding.h"

#ifdef _WIN32
#include "machines/win32/export_encoders.h"
#else
#include "machines/export/library_encoders.h"
#endif

namespace vx::testing {

inline exporter::Encoders build_encoders() {
#ifdef _WIN32
  return win32::export_encoders();
#else
  return exporter::library_encoders();
#endif
}

}  // namespace vx::testing
