#pragma once
// QK_Wnd: a window holding a stack of layers, bottom first. It owns its layers except pop-ups.
// This is the least the view tree needs: the layer stack, the owner window, the backing scale
// and the road of unhandled messages to the application.

#include "foundation/QK_Handler.h"
#include "foundation/QK_Point.h"

#include <cstdint>
#include <memory>
#include <vector>

class QK_BaseImage;
class QK_Layer;
struct QK_PixelBuffer;

class QK_Wnd : public QK_Handler {
 public:
  explicit QK_Wnd(QK_Wnd* owner = nullptr);
  // Deletes the layers it owns; pop-up layers are only detached.
  ~QK_Wnd() override;
  QK_Wnd(const QK_Wnd&) = delete;
  QK_Wnd& operator=(const QK_Wnd&) = delete;

  // Puts the layer on top (owned unless it is a pop-up) and attaches it.
  void AddLayer(QK_Layer* layer);
  // Detaches the layer and gives it back to the caller; nothing when it is not here.
  void RemoveLayer(QK_Layer* layer);
  int32_t CountLayers() const { return static_cast<int32_t>(fLayers.size()); }
  QK_Layer* LayerAt(int32_t index) const;  // bottom first; null outside the range

  QK_Wnd* Owner() const { return fOwner; }
  // The integer backing scale: 1 or 2 (from the display; set by the window system).
  int32_t BackingScale() const { return fBackingScale; }
  void SetBackingScale(int32_t scale) { fBackingScale = scale < 1 ? 1 : scale; }

  // --- input entry points (client coordinates). Pointer events go to the topmost layer under the
  // pointer, or to the layer that took the press; keys go to the topmost layer.
  void MouseDown(QK_Point point, int32_t button, int32_t modifiers);
  void MouseMoved(QK_Point point);
  void MouseUp(QK_Point point, int32_t button, int32_t modifiers);
  void MouseWheel(float amount, QK_Point point, int32_t modifiers);
  void KeyDown(int32_t key, int32_t modifiers, int32_t extra = 0);
  void KeyUp(int32_t key, int32_t modifiers, int32_t extra = 0);
  // Buttons held now (1 left, 2 right, 4 middle) and the last pointer position.
  int32_t ButtonsHeld() const { return fButtons; }
  QK_Point LastMousePosition() const { return fLastMouse; }

  // Opens the native window through the window system (taking its backing scale) and shows the
  // composed picture; false without a window system or when it could not open one.
  bool Show();

  // --- painting. While the window handles an event it defers repaints: every refresh asked in
  // the meantime is counted and one repaint follows at the end.
  void BeginDeferral() { ++fDeferDepth; }
  void EndDeferral();
  bool IsDeferring() const { return fDeferDepth > 0; }
  // A layer asks for its image to reach the screen.
  void RequestRepaint();
  int32_t RepaintCount() const { return fRepaints; }
  // The client area in points; the composed picture is that times the backing scale.
  void SetClientSize(int32_t width, int32_t height);
  QK_Point ClientSize() const { return fClientSize; }
  // Composes the layers, bottom first, each at its origin times the backing scale, into the
  // window's picture and answers it (32 bits, owned by the window).
  const QK_PixelBuffer& Compose();
  // Composes and presents now.
  void Repaint();

  // Passes the message to the owner window, else to the application under its mutex.
  void HandleMessage(QK_Message* message) override;

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;

 private:
  QK_Wnd* fOwner = nullptr;
  int32_t fBackingScale = 1;
  QK_Layer* LayerUnder(QK_Point point) const;

  std::vector<QK_Layer*> fLayers;
  int32_t fButtons = 0;
  QK_Point fLastMouse{-1, -1};
  QK_Layer* fPressLayer = nullptr;
  bool fOpen = false;
  int32_t fDeferDepth = 0;
  bool fRepaintPending = false;
  int32_t fRepaints = 0;
  QK_Point fClientSize{32, 32};
  std::unique_ptr<QK_BaseImage> fPicture;
};
