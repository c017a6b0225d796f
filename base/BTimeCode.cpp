#include "base/BTimeCode.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

int32_t valid_rate(int32_t rate) {
  return rate < 1 ? 1 : rate;
}

// Total frames of a time: rate x time + 0.5 truncated, kept inside the 32-bit range.
int32_t total_frames(double time, int32_t rate) {
  const double frames = rate * time + 0.5;
  if (std::isnan(frames))
    return 0;
  if (frames >= 2147483647.0)
    return std::numeric_limits<int32_t>::max();
  if (frames <= -2147483648.0)
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(frames);
}

}  // namespace

BTimeCode::BTimeCode() = default;

BTimeCode::BTimeCode(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames,
                     int32_t frameRate) {
  SetFrameRate(frameRate);
  SetComponents(hours, minutes, seconds, frames);
}

BTimeCode::BTimeCode(double time, int32_t frameRate) {
  SetSeconds(time, frameRate);
}

void BTimeCode::Breakdown() {
  fTotalFrames = total_frames(fTime, fFrameRate);
  Split();
}

void BTimeCode::Split() {
  const int32_t total = fTotalFrames;
  fHours = total / fFramesPerHour;
  const int32_t inHour = total % fFramesPerHour;
  fMinutes = inHour / fFramesPerMinute;
  const int32_t inMinute = inHour % fFramesPerMinute;
  fSeconds = inMinute / fFrameRate;
  fFrames = inMinute % fFrameRate;
}

void BTimeCode::Format(char* buffer) const {
  if (!buffer)
    return;
  if (fHours != 0)
    std::snprintf(buffer, 48, "%02d:%02d:%02d:%02d", fHours, fMinutes, fSeconds, fFrames);
  else if (fMinutes != 0)
    std::snprintf(buffer, 48, "%02d:%02d:%02d", fMinutes, fSeconds, fFrames);
  else
    std::snprintf(buffer, 48, "%02d:%02d", fSeconds, fFrames);
}

void BTimeCode::GetComponents(int32_t* hours, int32_t* minutes, int32_t* seconds,
                              int32_t* frames) const {
  if (hours)
    *hours = fHours;
  if (minutes)
    *minutes = fMinutes;
  if (seconds)
    *seconds = fSeconds;
  if (frames)
    *frames = fFrames;
}

void BTimeCode::SetFrameRate(int32_t frameRate) {
  StoreRate(frameRate);
  Breakdown();
}

void BTimeCode::StoreRate(int32_t frameRate) {
  fFrameRate = valid_rate(frameRate);
  fFramesPerMinute = 60 * fFrameRate;
  fFramesPerHour = 3600 * fFrameRate;
  fFramePeriod = 1.0 / fFrameRate;
}

void BTimeCode::Init(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames,
                     int32_t frameRate) {
  Set(hours, minutes, seconds, frames, frameRate);
}

void BTimeCode::Set(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames,
                    int32_t frameRate) {
  StoreRate(frameRate);
  SetComponents(hours, minutes, seconds, frames);
}

void BTimeCode::InitFromSeconds(double time, int32_t frameRate) {
  SetSeconds(time, frameRate);
}

void BTimeCode::SetSeconds(double time, int32_t frameRate) {
  StoreRate(frameRate);
  SetTime(time);
}

void BTimeCode::SetFrames(int32_t total, int32_t frameRate) {
  StoreRate(frameRate);
  SetFrames(total);
}

void BTimeCode::SetFrames(int32_t total) {
  fTime = static_cast<double>(total) / fFrameRate;
  fTotalFrames = total;
  Split();
}

void BTimeCode::SetTime(double time) {
  fTime = time;
  Breakdown();
}

void BTimeCode::SetTotalFrames(int32_t frames) {
  SetTime(frames * fFramePeriod);
}

void BTimeCode::SetComponents(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames) {
  fHours = hours;
  fMinutes = minutes;
  fSeconds = seconds;
  fFrames = frames;
  const double wholeSeconds = 3600.0 * hours + 60.0 * minutes + seconds;
  const double total = frames + fFrameRate * wholeSeconds;
  fTotalFrames = static_cast<int32_t>(std::fmax(-2147483648.0, std::fmin(2147483647.0, total)));
  fTime = wholeSeconds + frames * fFramePeriod;
}

BTimeCode& BTimeCode::operator+=(const BTimeCode& other) {
  SetTime(fTime + other.fTime);
  return *this;
}

BTimeCode& BTimeCode::operator-=(const BTimeCode& other) {
  SetTime(fTime - other.fTime);
  return *this;
}

BTimeCode& BTimeCode::operator*=(double factor) {
  SetTime(fTime * factor);
  return *this;
}

BTimeCode& BTimeCode::operator/=(double divisor) {
  SetTime(fTime / divisor);
  return *this;
}

BTimeCode BTimeCode::operator-() const {
  return BTimeCode(-fHours, -fMinutes, -fSeconds, -fFrames, fFrameRate);
}

BTimeCode operator+(const BTimeCode& a, const BTimeCode& b) {
  return BTimeCode(a.Time() + b.Time(), a.FrameRate());
}

BTimeCode operator-(const BTimeCode& a, const BTimeCode& b) {
  return BTimeCode(a.Time() - b.Time(), a.FrameRate());
}

BTimeCode operator*(const BTimeCode& a, const BTimeCode& b) {
  return BTimeCode(a.Time() * b.Time(), a.FrameRate());
}

BTimeCode operator*(const BTimeCode& a, double factor) {
  return BTimeCode(a.Time() * factor, a.FrameRate());
}

BTimeCode operator*(double factor, const BTimeCode& a) {
  return BTimeCode(a.Time() * factor, a.FrameRate());
}

BTimeCode operator/(const BTimeCode& a, double divisor) {
  return BTimeCode(a.Time() / divisor, a.FrameRate());
}

BTimeCode BTimeCodeMin(const BTimeCode& a, const BTimeCode& b) {
  return a.Time() < b.Time() ? a : b;
}

BTimeCode BTimeCodeMax(const BTimeCode& a, const BTimeCode& b) {
  return a.Time() > b.Time() ? a : b;
}
