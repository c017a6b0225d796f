#include "ui/core/QK_Layer.h"

#include "ui/core/QK_View.h"
#include "ui/core/QK_ViewArray_p.h"
#include "ui/core/QK_Wnd.h"

#include "graphics/QK_Graphics.h"
#include "graphics/images/QK_BaseImage.h"
#include "graphics/images/QK_ColorOps.h"

#include <algorithm>

QK_Layer::QK_Layer(QK_Rect frame, int32_t flags)
    : fFrame(frame), fFlags(flags), fCapacity(4), fViews(new QK_View*[4]) {}

QK_Layer::~QK_Layer() {
  if (fWindow) fWindow->RemoveLayer(this);
  // Unhooked first, so a view's destructor does not edit the array being walked.
  for (int32_t i = 0; i < fCount; ++i) {
    fViews[i]->ForgetInLayer(this);
    fViews[i]->fLayer = nullptr;
    delete fViews[i];
  }
  delete[] fViews;
}

void QK_Layer::AddView(QK_View* view) {
  if (!view) return;
  qk_append_view(fViews, fCount, fCapacity, view);
  view->fLayer = this;
  view->fParent = nullptr;
  if (fAttached) view->Attached();
}

void QK_Layer::RemoveView(QK_View* view) {
  QK_View** end = fViews + fCount;
  QK_View** at = std::find(fViews, end, view);
  if (at == end) return;
  if (fAttached) view->Detached();
  if (view->Contains(fFocusView)) {
    QK_View* focused = fFocusView;
    fFocusView = nullptr;
    focused->hasFocus = false;
    focused->FocusChanged(false);
  }
  view->ForgetInLayer(this);
  qk_remove_view(fViews, fCount, view);
  view->fLayer = nullptr;
}

QK_View* QK_Layer::ViewAt(int32_t index) const {
  return index >= 0 && index < fCount ? fViews[index] : nullptr;
}

void QK_Layer::MoveTo(int32_t x, int32_t y) {
  fFrame.Set(x, y, x + fFrame.Width() - 1, y + fFrame.Height() - 1);
}

void QK_Layer::Attached(QK_Wnd* window) {
  if (fAttached) return;
  fWindow = window;
  // The image is made afresh at the window's backing scale and filled with the background.
  const int32_t s = BackingScale();
  fImage = std::make_unique<QK_PlatformImage>();
  if (fImage->Allocate(fFrame.Width() * s, fFrame.Height() * s, 32) == 0) {
    QK_Graphics g(fImage->PixelBuffer());
    g.ClearToColor(QK_Theme().WindowBackground);
  }
  DrawViews();
  for (int32_t i = 0; i < fCount; ++i) fViews[i]->Attached();
  fAttached = true;
}

int32_t QK_Layer::BackingScale() const { return fWindow ? fWindow->BackingScale() : 1; }

void QK_Layer::DrawViews() {
  for (int32_t i = 0; i < fCount; ++i) fViews[i]->Draw();
}

const QK_PixelBuffer& QK_Layer::Image() const {
  static const QK_PixelBuffer kNone;
  return fImage ? fImage->PixelBuffer() : kNone;
}

QK_Graphics* QK_Layer::Graphics() {
  if (!fImage || !fImage->HasPixels()) return nullptr;
  if (!fGraphics) fGraphics = std::make_unique<QK_Graphics>();
  if (fGraphics->SetPixelBuffer(&fImage->PixelBuffer()) != 0) return nullptr;
  fGraphics->SetViewOffset(0, 0);
  fGraphics->SetViewZoom(1);
  fGraphics->SetViewPixelScaling(static_cast<float>(BackingScale()));
  return fGraphics.get();
}

void QK_Layer::Detached() {
  for (int32_t i = 0; i < fCount; ++i) fViews[i]->Detached();
  fAttached = false;
  fWindow = nullptr;
}

void QK_Layer::HandleMessage(QK_Message* message) {
  if (fWindow) fWindow->HandleMessage(message);
}

const char* QK_Layer::ClassName() const { return "QK_Layer"; }

bool QK_Layer::IsKindOf(const char* name) const {
  // Layers answer for their own name and QK_Object only.
  return QK_IsName(name, "QK_Layer") || QK_IsName(name, "QK_Object");
}
