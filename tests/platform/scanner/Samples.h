#pragma once
// The committed sample pictures (made by make-samples): NAME.png or NAME.jpg, with the text
// that must be read from it in NAME.txt (empty: a frame without a code).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace scannertest {

struct Sample {
  std::string name;  // NAME, usable as a test name once '-' is replaced
  std::string file;  // the picture's path
  std::string text;  // what it must read as
};

// How a test's parameter shows in its output: the sample's name, not its bytes.
inline void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.name; }

inline std::string SamplesDir() { return WM_SCANNER_SAMPLES; }

inline std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  for (const auto& entry : std::filesystem::directory_iterator(SamplesDir())) {
    const auto& path = entry.path();
    if (path.extension() != ".png" && path.extension() != ".jpg") continue;
    std::ifstream in(std::filesystem::path(path).replace_extension(".txt"));
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    samples.push_back({path.stem().string(), path.string(), text.str()});
  }
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.file < b.file; });
  return samples;
}

inline std::string TestName(const Sample& sample) {
  std::string name = sample.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

}  // namespace scannertest
