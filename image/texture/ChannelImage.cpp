#include "image/texture/ChannelImage.h"

#include <Iex.h>

template <class T>
TypedImageChannel<T>::TypedImageChannel(ChannelImage& image, int32_t width, int32_t height)
    : ImageChannel(image) {
  Resize(width, height);
}

template <class T>
void TypedImageChannel<T>::Resize(int32_t width, int32_t height) {
  fSamples.reset();
  // Zeros, so that a texel nothing writes is black rather than whatever the memory held.
  fSamples.reset(new T[size_t(width) * size_t(height)]());
  fRows = height;
  fColumns = width;
}

template <> Imf::PixelType TypedImageChannel<unsigned int>::PixelType() { return Imf::UINT; }
template <> Imf::PixelType TypedImageChannel<half>::PixelType() { return Imf::HALF; }
template <> Imf::PixelType TypedImageChannel<float>::PixelType() { return Imf::FLOAT; }

template <class T>
Imf::Slice TypedImageChannel<T>::MakeSlice() const {
  const Imath::Box2i& dw = fImage.DataWindow();
  const size_t s = sizeof(T);
  const long width = fImage.Width();
  // Pixel (x, y) of the window lies at base + x * s + y * width * s.
  char* base = reinterpret_cast<char*>(fSamples.get()) -
               (long(dw.min.x) + long(dw.min.y) * width) * long(s);
  return Imf::Slice(PixelType(), base, s, size_t(width) * s, 1, 1, 0.0);
}

template class TypedImageChannel<unsigned int>;
template class TypedImageChannel<half>;
template class TypedImageChannel<float>;

ChannelImage::~ChannelImage() {
  for (auto& entry : fChannels)
    delete entry.second;
}

void ChannelImage::Resize(const Imath::Box2i& dataWindow) {
  fDataWindow = dataWindow;
  for (auto& entry : fChannels)
    entry.second->Resize(Width(), Height());
}

void ChannelImage::AddChannel(const std::string& name, Imf::PixelType type) {
  std::unique_ptr<ImageChannel> channel;
  switch (type) {
  case Imf::UINT:
    channel = std::make_unique<TypedImageChannel<unsigned int>>(*this, Width(), Height());
    break;
  case Imf::HALF:
    channel = std::make_unique<TypedImageChannel<half>>(*this, Width(), Height());
    break;
  case Imf::FLOAT:
    channel = std::make_unique<TypedImageChannel<float>>(*this, Width(), Height());
    break;
  default:
    throw Iex::ArgExc("Unknown channel type.");
  }
  // A repeated name replaces the earlier channel.
  auto it = fChannels.find(name);
  if (it != fChannels.end()) {
    delete it->second;
    it->second = channel.release();
  } else {
    fChannels.emplace(name, channel.release());
  }
}

ImageChannel* ChannelImage::Channel(const std::string& name) {
  auto it = fChannels.find(name);
  return it == fChannels.end() ? nullptr : it->second;
}

const ImageChannel* ChannelImage::Channel(const std::string& name) const {
  auto it = fChannels.find(name);
  return it == fChannels.end() ? nullptr : it->second;
}
