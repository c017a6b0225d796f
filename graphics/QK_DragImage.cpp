#include "graphics/QK_DragImage.h"

#include "graphics/QK_Font.h"
#include "graphics/QK_Graphics.h"
#include "graphics/images/QK_BaseImage.h"

#include <algorithm>
#include <string>

std::unique_ptr<QK_BaseImage> QK_MakeDragImage(int32_t count, const QK_PixelBuffer& source,
                                               int32_t scale) {
  auto image = std::make_unique<QK_BaseImage>();
  if (image->TryCopyFromPixelBuffer(source) != 0) return nullptr;
  scale = std::max(scale, 1);
  const std::string text = std::to_string(count);
  const int32_t width = image->Width(), height = image->Height();
  // The interface fonts, larger first.
  struct Try { const char* name; int32_t size; };
  static const Try kFonts[] = {{"sans-serif", 12}, {"sans-serif", 10}, {"sans-serif", 9},
                               {"sans-serif", 8}};
  std::unique_ptr<QK_Font> font;
  int32_t h = 0;
  for (const Try& t : kFonts) {
    std::unique_ptr<QK_Font> candidate(QK_CreateSystemFont(t.name, t.size, 0, false));
    if (!candidate) continue;
    const int32_t side = scale * std::max(candidate->LineHeight(), candidate->TextWidth(text.c_str()));
    if (height >= side + 2 && width >= 2 * side) {
      font = std::move(candidate);
      h = side;
      break;
    }
  }
  if (!font) return image;
  const int32_t right = width - std::min((width - h) / 2, 4), left = right - h;
  const int32_t bottom = height - std::min((height - h) / 2, 4), top = bottom - h;
  QK_Graphics g(image->PixelBuffer());
  g.SetViewMode(VIEW_MODE_PIXEL);
  g.SetViewPixelScaling(float(scale));
  g.BeginDraw();
  g.fFont = font.get();
  g.SetSmoothing(true);
  g.SetBezierTolerance(2.0f);
  const QK_Rect square(left / scale, top / scale, right / scale, bottom / scale);
  g.SetColor(rgb_color{255, 0, 0, 255});
  g.FillOval(square);
  g.SetColor(rgb_color{255, 255, 255, 255});
  g.DrawTextInRect(text.c_str(), square, 4, 4);
  g.EndDraw();
  const QK_PixelBuffer& b = image->PixelBuffer();
  if (b.bytesPerPixel == 4)
    for (int32_t y = std::max(top, 0); y <= std::min(bottom, height - 1); ++y)
      for (int32_t x = std::max(left, 0); x <= std::min(right, width - 1); ++x) b.At(x, y)[3] = 255;
  return image;
}
