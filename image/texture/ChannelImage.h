#pragma once
// A picture held as separate named channels over a data window, each able to hand OpenEXR a
// slice addressed by the window's pixel coordinates. The mip-map builder keeps its levels here.

#include <ImathBox.h>
#include <ImfFrameBuffer.h>
#include <ImfPixelType.h>
#include <half.h>

#include <map>
#include <memory>
#include <string>

class ChannelImage;

class ImageChannel {
public:
  explicit ImageChannel(ChannelImage& image) : fImage(image) {}
  virtual ~ImageChannel() = default;
  // A slice with x and y sampling 1, fill 0 and no tile coordinates; valid until Resize.
  virtual Imf::Slice MakeSlice() const = 0;
  // Replaces the samples with width x height new, uninitialised ones.
  virtual void Resize(int32_t width, int32_t height) = 0;

protected:
  ChannelImage& fImage;
};

template <class T>
class TypedImageChannel : public ImageChannel {
public:
  TypedImageChannel(ChannelImage& image, int32_t width, int32_t height);
  Imf::Slice MakeSlice() const override;
  void Resize(int32_t width, int32_t height) override;
  static Imf::PixelType PixelType();

  int32_t Rows() const { return fRows; }
  int32_t Columns() const { return fColumns; }
  // Sample (x, y) counted from the window's corner.
  T& At(int32_t x, int32_t y) { return fSamples[size_t(y) * size_t(fColumns) + size_t(x)]; }
  const T& At(int32_t x, int32_t y) const {
    return fSamples[size_t(y) * size_t(fColumns) + size_t(x)];
  }
  T* Samples() { return fSamples.get(); }

private:
  int32_t fRows = 0;
  int32_t fColumns = 0;
  std::unique_ptr<T[]> fSamples;
};

class ChannelImage {
public:
  ChannelImage() : fDataWindow(Imath::V2i(0, 0), Imath::V2i(0, 0)) {}
  explicit ChannelImage(const Imath::Box2i& dataWindow) : fDataWindow(dataWindow) {}
  ~ChannelImage();
  ChannelImage(const ChannelImage&) = delete;
  ChannelImage& operator=(const ChannelImage&) = delete;

  const Imath::Box2i& DataWindow() const { return fDataWindow; }
  int32_t Width() const { return fDataWindow.max.x - fDataWindow.min.x + 1; }
  int32_t Height() const { return fDataWindow.max.y - fDataWindow.min.y + 1; }
  // Sets the window and resizes every channel; earlier samples are lost.
  void Resize(const Imath::Box2i& dataWindow);
  // Type 0 unsigned int, 1 half, 2 float; throws Iex::ArgExc "Unknown channel type." otherwise.
  void AddChannel(const std::string& name, Imf::PixelType type);
  ImageChannel* Channel(const std::string& name);
  const ImageChannel* Channel(const std::string& name) const;
  template <class T> TypedImageChannel<T>* TypedChannel(const std::string& name) {
    return dynamic_cast<TypedImageChannel<T>*>(Channel(name));
  }

private:
  Imath::Box2i fDataWindow;
  std::map<std::string, ImageChannel*> fChannels;
};

template <> Imf::PixelType TypedImageChannel<unsigned int>::PixelType();
template <> Imf::PixelType TypedImageChannel<half>::PixelType();
template <> Imf::PixelType TypedImageChannel<float>::PixelType();
extern template class TypedImageChannel<unsigned int>;
extern template class TypedImageChannel<half>;
extern template class TypedImageChannel<float>;
