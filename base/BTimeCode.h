// BTimeCode - a point or span of time at a frame rate: the time in seconds (the master value)
// with its breakdown into hours, minutes, seconds and frames.
#pragma once

#include <cstdint>

class BTimeCode {
public:
  // 0 at 30 frames per second.
  BTimeCode();
  // From components; rates below 1 count as 1.
  BTimeCode(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t frameRate);
  // From a time in seconds, broken down at the rate.
  BTimeCode(double time, int32_t frameRate);

  double Time() const { return fTime; }
  int32_t TotalFrames() const { return fTotalFrames; }
  int32_t FrameRate() const { return fFrameRate; }
  double FramePeriod() const { return fFramePeriod; }
  int32_t Hours() const { return fHours; }
  int32_t Minutes() const { return fMinutes; }
  int32_t Seconds() const { return fSeconds; }
  int32_t Frames() const { return fFrames; }

  // Writes "hh:mm:ss:ff", "mm:ss:ff" or "ss:ff" (each "%02d") with a terminator; buffer holds
  // at least 48 bytes.
  void Format(char* buffer) const;
  void GetComponents(int32_t* hours, int32_t* minutes, int32_t* seconds, int32_t* frames) const;
  // Keeps the time and breaks it down at the new rate (below 1 counts as 1).
  void SetFrameRate(int32_t frameRate);
  void SetTime(double time);
  void SetTotalFrames(int32_t frames);
  void SetComponents(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames);

  // The engine's setters: each taking a rate stores it first (below 1 counts as 1).
  void Init(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t frameRate);
  void Set(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t frameRate);
  void InitFromSeconds(double time, int32_t frameRate);
  void SetSeconds(double time, int32_t frameRate);
  void SetSeconds(double time) { SetTime(time); }
  // time = total / rate; the total is split as given.
  void SetFrames(int32_t total, int32_t frameRate);
  void SetFrames(int32_t total);
  double GetSeconds() const { return fTime; }

  BTimeCode& operator+=(const BTimeCode& other);
  BTimeCode& operator-=(const BTimeCode& other);
  BTimeCode& operator*=(double factor);
  BTimeCode& operator/=(double divisor);
  BTimeCode operator-() const;
  bool operator==(const BTimeCode& other) const { return fTime == other.fTime; }
  bool operator!=(const BTimeCode& other) const { return !(*this == other); }

private:
  void Breakdown();
  void Split();  // the components of fTotalFrames
  void StoreRate(int32_t frameRate);

  int32_t fHours = 0;
  int32_t fMinutes = 0;
  int32_t fSeconds = 0;
  int32_t fFrames = 0;
  int32_t fFramesPerMinute = 1800;
  int32_t fFramesPerHour = 108000;
  int32_t fFrameRate = 30;
  int32_t fTotalFrames = 0;
  double fTime = 0;
  double fFramePeriod = 1.0 / 30;
};

// Arithmetic producing new values takes the rate of the first timecode operand.
BTimeCode operator+(const BTimeCode& a, const BTimeCode& b);
BTimeCode operator-(const BTimeCode& a, const BTimeCode& b);
BTimeCode operator*(const BTimeCode& a, const BTimeCode& b);
BTimeCode operator*(const BTimeCode& a, double factor);
BTimeCode operator*(double factor, const BTimeCode& a);
BTimeCode operator/(const BTimeCode& a, double divisor);
// With equal times the second operand is the result.
BTimeCode BTimeCodeMin(const BTimeCode& a, const BTimeCode& b);
BTimeCode BTimeCodeMax(const BTimeCode& a, const BTimeCode& b);
