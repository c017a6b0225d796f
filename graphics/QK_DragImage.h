#pragma once
// The drag image of a multi-item drag: the dragged picture with a red count badge in its
// bottom-right corner.

#include "foundation/QK_PixelBuffer.h"

#include <cstdint>
#include <memory>

class QK_BaseImage;

// A copy of source with the badge for count drawn when a badge font fits; scale is the pixel
// scaling of the screen (1 or 2). Null only when the copy cannot be made.
std::unique_ptr<QK_BaseImage> QK_MakeDragImage(int32_t count, const QK_PixelBuffer& source,
                                               int32_t scale);
