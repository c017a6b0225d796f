#include "engine/preview/MEMaterial.h"

MEMaterial::~MEMaterial() = default;
