#pragma once
// HEVideoShaderNode - the material node of kind "movie": shows a movie or a numbered image
// sequence as a texture. Each frame update picks the image of the scene's current frame, has
// the frame source write it as a file and hands that file to the scene's texture handler.

#include "engine/materials/HETempestShaderNode.h"

#include <cstdint>
#include <string>

class HEVideoShaderMovie;

class HEVideoShaderNode : public HETempestShaderNode {
public:
  // stringTable: the engine string table for labels, or null (labels stay empty).
  explicit HEVideoShaderNode(const void* stringTable);
  ~HEVideoShaderNode() override;

  HETempestInput* ImageInput() override;
  // The current frame file, or the black texture when no image is shown.
  std::string ImagePath() override;
  // A node with this node's input values and no source (caller owns).
  HETempestShaderNode* Clone() override;
  void MakeRenderNodeDesc(HERenderNodeDesc* description, float power) override;
  void UpdateFrame() override;
  bool HasActiveInput() override { return fSource != nullptr; }

  // Gives the source back and empties the "Video_Source" file name.
  virtual void ReleaseSource();
  virtual HEVideoShaderMovie* GetSource() { return fSource; }
  // A 128 x 128 opaque black PNG in the engine's temporary folder; empty while it cannot be
  // written.
  virtual std::string BlackTexturePath();

  int32_t LastFrameNumber() const { return fLastFrame; }
  int32_t LastImageIndex() const { return fLastImage; }
  int64_t TextureNumber() const { return fTexture; }

private:
  void DropSource();

  int32_t fLastFrame = -1;
  int32_t fLastImage = -1;
  int64_t fTexture = -1;
  HEVideoShaderMovie* fSource = nullptr;
};

// Enters the kind "movie" in the node creation table.
void HERegisterVideoShaderNode();
