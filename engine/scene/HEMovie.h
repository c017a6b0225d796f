#pragma once
// The current scene's movie settings: current frame, frame rate and a background movie source.

#include <cstdint>

class HEVideoShaderMovie;

class HEMovie {
public:
  virtual ~HEMovie() = default;
  // The current frame, counting from 0.
  virtual float CurrentFrame() const { return fCurrentFrame; }
  void SetCurrentFrame(float frame) { fCurrentFrame = frame; }
  // Frames per second of the scene.
  int32_t FrameRate() const { return fFrameRate; }
  void SetFrameRate(int32_t rate) { fFrameRate = rate > 0 ? rate : 30; }
  HEVideoShaderMovie* BackgroundSource() const { return fBackground; }
  void SetBackgroundSource(HEVideoShaderMovie* source) { fBackground = source; }

private:
  float fCurrentFrame = 0.0f;
  int32_t fFrameRate = 30;
  HEVideoShaderMovie* fBackground = nullptr;
};

// The timeline of the current scene; without one, a process-wide timeline with the defaults.
HEMovie* HECurrentMovie();
// Makes a scene's timeline current (none: no scene's).
void HESetCurrentMovie(HEMovie* movie);
