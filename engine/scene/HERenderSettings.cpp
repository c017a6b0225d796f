#include "engine/scene/HERenderSettings.h"

int32_t gNewWindowWidth = 640;
int32_t gNewWindowHeight = 480;

namespace {
bool gLumvexSelected = false;
}

bool HELumvexSelected() {
  return gLumvexSelected;
}

void HERenderSettings::Reset() {
  reuseShadowMaps = 0;
  rendererChoice = kPathTracer;
  resolutionScale = 0;
  outputWidth = 640;
  outputHeight = 480;
  scaleToView = 2;
  postFilterName.Empty();
  postFilterParameter = 0.9f;
  aoResolution = 1.0f;
  aoBlurRadius = 4;
  aoStrength = 0.4f;
  aoOn = 1;
  showBackFaces = 0;
  multisampling = 1;
  hardwareShading = 1;
  hardwareShadingOptimization = 0;
  hardwareShadows = 1;
  transparencyLimitOn = 0;
  mipMaps = 1;
  depthBufferOffset = 4.0f;
  textureSize = 512;
  transparencyLimit = 90.0f;
  transparencySort = 0;
  silhouetteOutlineWidth = 0.5f;
  wireframeLineWidth = 0.5f;
  toonEdgeLineWidth = 1.5f;
  edgeLinesOn = 0;
  edgeLinesWelded = 1;
  edgeDistance = 1.0f;
  aaSamples = 8;
}

int32_t HERenderSettings::Scaled(int32_t value) const {
  // In 64 bits: a huge size from a file cannot overflow the rounding.
  switch (resolutionScale) {
    case 1:
      return static_cast<int32_t>((static_cast<int64_t>(value) + 1) / 2);
    case 2:
      return static_cast<int32_t>((static_cast<int64_t>(value) + 3) / 4);
    default:
      return value;
  }
}

int32_t HERenderSettings::SetOutputWidth(int32_t value) {
  outputWidth = value;
  return gNewWindowWidth = EffectiveWidth();
}

int32_t HERenderSettings::SetOutputHeight(int32_t value) {
  outputHeight = value;
  return gNewWindowHeight = EffectiveHeight();
}

int32_t HERenderSettings::SetResolutionScale(int32_t value) {
  resolutionScale = value;
  gNewWindowWidth = EffectiveWidth();
  return gNewWindowHeight = EffectiveHeight();
}

void HERenderSettings::SetRendererChoice(int32_t value) {
  rendererChoice = value;
  gLumvexSelected = value == kLumvex;
}
