// MEMaterial - the preview engine's material object. A mesh's material entries are bound to one
// by name (not owned); the geometry layer reaches its classic attributes and flags through the
// BMaterialClassic base.
#pragma once

#include "engine/geometry/BMaterialClassic.h"

class MEMaterial : public BMaterialClassic {
 public:
  MEMaterial() = default;
  ~MEMaterial() override;
};
