// HERenderSettings - a scene's renderer choice, output size and preview-quality values, and the
// process-wide effective output size the renderers use.
#pragma once

#include "base/BString.h"

#include <cstdint>

// The effective output size of the scene being rendered.
extern int32_t gNewWindowWidth;
extern int32_t gNewWindowHeight;
// True while the Lumvex renderer is the chosen one.
bool HELumvexSelected();

class HERenderSettings {
public:
  // Renderer codes.
  enum { kPreview = 0, kLumvex = 1, kLegacy = 2, kSketch = 3, kPathTracer = 4 };

  HERenderSettings() { Reset(); }
  // Every field to its default, 640 x 480 with the path tracer.
  void Reset();

  // The output size at the resolution scale: full, half or quarter (rounded up).
  int32_t EffectiveWidth() const { return Scaled(outputWidth); }
  int32_t EffectiveHeight() const { return Scaled(outputHeight); }
  // Store the value and update the process-wide effective size; answer it.
  int32_t SetOutputWidth(int32_t value);
  int32_t SetOutputHeight(int32_t value);
  // Store the scale and update both effective sizes; answers the effective height.
  int32_t SetResolutionScale(int32_t value);
  int32_t RendererChoice() const { return rendererChoice; }
  void SetRendererChoice(int32_t value);

  uint8_t reuseShadowMaps;
  int32_t rendererChoice;
  int32_t resolutionScale;
  int32_t outputWidth;
  int32_t outputHeight;
  int32_t scaleToView;
  BString postFilterName;
  float postFilterParameter;
  float aoResolution;
  int32_t aoBlurRadius;
  float aoStrength;
  uint8_t aoOn;
  uint8_t showBackFaces;
  uint8_t multisampling;
  uint8_t hardwareShading;
  uint8_t hardwareShadingOptimization;
  uint8_t hardwareShadows;
  uint8_t transparencyLimitOn;
  uint8_t mipMaps;
  float depthBufferOffset;
  int32_t textureSize;
  float transparencyLimit;
  int32_t transparencySort;
  float silhouetteOutlineWidth;
  float wireframeLineWidth;
  float toonEdgeLineWidth;
  uint8_t edgeLinesOn;
  uint8_t edgeLinesWelded;
  float edgeDistance;
  int32_t aaSamples;

private:
  int32_t Scaled(int32_t value) const;
};
