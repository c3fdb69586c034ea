#pragma once
// What a record file on the disk holds after its first line (the path of its
// settings file): its lines without their line ends, empty ones left out.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> RecordedLines(const std::filesystem::path& gps) {
  std::ifstream in(gps, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace testsupport
