#pragma once
// The device's compass as the app sees it: which way the device faces, in degrees clockwise
// from north, while something claims it. Claimed only while a view needs it, so the sensor
// rests otherwise; the readings come from a CompassSource and change only in Poll, once a
// frame. Without a source, or on a device without a compass, there is simply no heading.
#include <memory>
#include <optional>

namespace platform::device {

class CompassSource {
 public:
  virtual ~CompassSource() = default;
  virtual void Start() = 0;
  // The newest heading (degrees clockwise from north, in [0, 360)), or nothing while there is
  // none: no compass, none read yet, or the sensor went away.
  virtual std::optional<double> Poll() = 0;
  virtual void Stop() = 0;
};

class CompassService {
 public:
  explicit CompassService(std::unique_ptr<CompassSource> source = nullptr);
  ~CompassService();
  CompassService(const CompassService&) = delete;
  CompassService& operator=(const CompassService&) = delete;

  // Replaces the source; a claimed compass is released first.
  void SetSource(std::unique_ptr<CompassSource> source);
  // Claims the compass (nothing when claimed already); Release lets it go and forgets the heading.
  void Claim();
  void Release();
  bool Claimed() const { return claimed_; }
  void Poll();
  const std::optional<double>& Heading() const { return heading_; }

 private:
  std::unique_ptr<CompassSource> source_;
  bool claimed_ = false;
  std::optional<double> heading_;
};

}  // namespace platform::device
