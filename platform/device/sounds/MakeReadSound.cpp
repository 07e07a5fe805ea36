// Writes the app's read sound: 0.15 s of a 1.2 kHz tone, 16-bit mono PCM at 44.1 kHz, with
// short fades so it starts and ends without a click. Run by the build; the file goes next
// to the executables.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {
constexpr int kRate = 44100;
constexpr double kSeconds = 0.15;
constexpr double kFrequency = 1200;
constexpr double kFadeSeconds = 0.01;
constexpr double kLoudness = 0.4;

void Put(std::vector<char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void Put(std::vector<char>& out, const char* text) {
  for (int i = 0; i < 4; ++i) out.push_back(text[i]);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
    return 2;
  }
  const int count = static_cast<int>(kRate * kSeconds);
  std::vector<char> wav;
  Put(wav, "RIFF");
  Put(wav, 36 + count * 2, 4);
  Put(wav, "WAVE");
  Put(wav, "fmt ");
  Put(wav, 16, 4);
  Put(wav, 1, 2);  // PCM
  Put(wav, 1, 2);  // mono
  Put(wav, kRate, 4);
  Put(wav, kRate * 2, 4);
  Put(wav, 2, 2);
  Put(wav, 16, 2);
  Put(wav, "data");
  Put(wav, count * 2, 4);
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double fade = std::min({1.0, t / kFadeSeconds, (kSeconds - t) / kFadeSeconds});
    const double sample = std::sin(2 * std::numbers::pi * kFrequency * t) * kLoudness * fade;
    Put(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(sample * 32767))), 2);
  }
  std::ofstream file(argv[1], std::ios::binary);
  file.write(wav.data(), static_cast<std::streamsize>(wav.size()));
  return file ? 0 : 1;
}
