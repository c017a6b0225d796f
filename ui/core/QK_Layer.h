#pragma once
// QK_Layer: a rectangular content plane of a window. It owns its top-level views and keeps the
// records of the view under the pointer, the view holding the button press and the focus view.

#include "foundation/QK_Handler.h"
#include "foundation/QK_Point.h"
#include "foundation/QK_Rect.h"

#include <cstdint>
#include <memory>

class QK_Graphics;
class QK_Message;
class QK_PlatformImage;
struct QK_PixelBuffer;
class QK_View;
class QK_Wnd;

class QK_Layer : public QK_Handler {
 public:
  explicit QK_Layer(QK_Rect frame = QK_Rect(0, 0, 31, 31), int32_t flags = 0);
  ~QK_Layer() override;  // deletes the views
  QK_Layer(const QK_Layer&) = delete;
  QK_Layer& operator=(const QK_Layer&) = delete;

  // Appends a top-level view (now owned); Attached runs when the layer is in a window.
  void AddView(QK_View* view);
  // Takes a top-level view out without deleting it, clearing every record that names it or a
  // descendant first.
  void RemoveView(QK_View* view);
  int32_t CountViews() const { return fCount; }
  QK_View* ViewAt(int32_t index) const;  // null outside the range

  QK_Rect Frame() const { return fFrame; }
  QK_Rect Bounds() const { return QK_Rect(0, 0, fFrame.Width() - 1, fFrame.Height() - 1); }
  QK_Point Origin() const { return QK_Point(fFrame.left, fFrame.top); }
  void MoveTo(int32_t x, int32_t y);

  // The window showing the layer; null when detached.
  QK_Wnd* Window() const { return fWindow; }
  QK_Wnd* OwnerWindow() const { return fOwnerWindow; }
  bool IsAttached() const { return fAttached; }
  // Called by the window when the layer joins or leaves it.
  virtual void Attached(QK_Wnd* window);
  virtual void Detached();
  virtual bool IsPopup() const { return false; }

  QK_View* HoverView() const { return fHoverView; }
  QK_View* TrackingView() const { return fTrackingView; }
  QK_View* FocusView() const { return fFocusView; }
  void SetHoverView(QK_View* view) { fHoverView = view; }
  // Makes the view the hover view; the one before gets a last move (buttons 0, the window's last
  // pointer position) when no button is held, so it can drop its hover state.
  void SetMouseView(QK_View* view);
  // Keeps the layer's and the process-wide focus view in step; null clears both.
  void SetFocusView(QK_View* view);

  // Asks for that part of the image (layer coordinates) to reach the screen: while the window
  // defers refreshes the request is counted and the window repaints once at the end.
  virtual void Refresh(QK_Rect rect);
  void RefreshAll() { Refresh(Bounds()); }
  // Draw on every view in order.
  virtual void DrawViews();
  // The layer's graphics on the whole offscreen image at the backing scale, reset; null when the
  // image has no pixels. Owned by the layer.
  QK_Graphics* Graphics();
  // The offscreen image: (width x scale) by (height x scale) pixels, 32 bits; null data before
  // the layer was attached.
  const QK_PixelBuffer& Image() const;
  int32_t BackingScale() const;

  // --- input, points in layer coordinates
  virtual void MouseDown(QK_Point point, int32_t button, int32_t modifiers, QK_Message* message);
  virtual void MouseMoved(QK_Point point, int32_t buttons, QK_Message* message);
  virtual void MouseWheel(float amount, QK_Point point, int32_t modifiers, QK_Message* message);
  virtual void MouseUp(QK_Point point, int32_t button, int32_t modifiers, QK_Message* message);
  virtual void MouseExited();
  // Tab and Shift-Tab move the focus when UsesTabKey answers true; other keys go to the focus
  // view only.
  virtual void KeyDown(int32_t key, int32_t modifiers, int32_t extra);
  virtual void KeyUp(int32_t key, int32_t modifiers, int32_t extra);
  virtual bool UsesTabKey() const { return false; }

  // Passes the message to the window; a detached layer drops it.
  void HandleMessage(QK_Message* message) override;

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;

 protected:
  friend class QK_View;
  // The focus view for a key: cleared when it lost its flag, else the first flagged view.
  QK_View* KeyTarget();
  void TabTraversal(bool backward);
  bool ButtonsHeld() const;
  bool fAttached = false;
  bool fFloating = false;
  QK_Wnd* fWindow = nullptr;
  QK_Wnd* fOwnerWindow = nullptr;
  QK_Rect fFrame;
  int32_t fFlags = 0;
  int32_t fCount = 0;
  int32_t fCapacity = 0;
  QK_View** fViews = nullptr;
  QK_View* fTrackingView = nullptr;
  QK_View* fHoverView = nullptr;
  QK_View* fFocusView = nullptr;
  std::unique_ptr<QK_PlatformImage> fImage;
  std::unique_ptr<QK_Graphics> fGraphics;
};
