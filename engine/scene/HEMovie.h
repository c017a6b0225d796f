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

// The movie settings of the current scene (one per process until scenes exist).
HEMovie* HECurrentMovie();
