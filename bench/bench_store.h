// A store file for the benchmarks to start from.
#pragma once

#include <string>

#include "store/codec.h"

namespace lh::bench {

// The ten fixed entries, all empty categories.
inline std::string fixedEntriesFile() {
  std::string file;
  for (int i = 1; i <= store::kLastFixedEntry; ++i) {
    store::Entry e;
    e.title = "fixed" + std::to_string(i);
    e.members() = "u";
    file += store::serializeLine(e) + "\r\n";
  }
  return file;
}

}  // namespace lh::bench
