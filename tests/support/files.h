// Reading test input files.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace lh::test {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

#ifndef _WIN32
// What a shell command prints on its standard output (native tests only).
inline std::string commandOutput(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  return out;
}
#endif

inline std::string picturePath(const std::string& name) { return std::string(LH_TEST_PICTURES) + "/" + name; }
inline std::string fixturePath(const std::string& name) { return std::string(LH_FIXTURES) + "/" + name; }

}  // namespace lh::test
