#include "image/texture/JMIMipMap.h"

#include "image/core/JMIText_p.h"
#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/texture/ChannelImage.h"
#include "image/texture/JMIExrOutput_p.h"

#include <IlmThread.h>
#include <IlmThreadSemaphore.h>
#include <ImfHeader.h>
#include <ImfStandardAttributes.h>
#include <ImfThreading.h>
#include <ImfTiledInputFile.h>
#include <ImfTiledOutputFile.h>
#include <Iex.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

// ==== Opening ====

const float* JMIGaussianTable() {
  static float table[128];
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 128; ++i)
      table[i] = float(std::exp(-2.0 * i / 127.0));
  });
  return table;
}

uint64_t JMIPathHash(const std::string& path) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : path) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h ^ (h >> 32);
}

static int16_t floor_log2(int32_t n) {
  if (n <= 0)
    return -1;
  int16_t l = 0;
  while ((int64_t(1) << (l + 1)) <= n)
    ++l;
  return l;
}

JMIMipMap::JMIMipMap(const char* path) {
  JMIGaussianTable();
  fPath = path ? path : "";
  fPathHash = JMIPathHash(fPath);
  Open(fPath.c_str(), true);
}

JMIMipMap::JMIMipMap(const char16_t* path) {
  JMIGaussianTable();
  JMIUtf16ToUtf8(path, &fPath);
  fPathHash = JMIPathHash(fPath);
  Open(fPath.c_str(), false);
}

JMIMipMap::~JMIMipMap() = default;

void JMIMipMap::ClearTileMemo() {
  fLastTile = nullptr;
  fLastTileX = fLastTileY = -1;
  fLastLevel = 0;
}

void JMIMipMap::Open(const char* path, bool tolerant) {
  std::unique_ptr<Imf::TiledInputFile> file;
  try {
    file = std::make_unique<Imf::TiledInputFile>(path, 0);
  } catch (...) {
    if (!tolerant)
      throw;
    return;
  }
  try {
    if (tolerant && !file->isComplete())
      return;
    fTileWidth = int32_t(file->tileXSize());
    fTileHeight = int32_t(file->tileYSize());
    fLog2TileWidth = floor_log2(fTileWidth);
    fLog2TileHeight = floor_log2(fTileHeight);
    const Imf::LevelMode mode = file->header().tileDescription().mode;
    if (mode == Imf::RIPMAP_LEVELS)
      return;  // levels that a single table cannot describe
    const int levels = file->numLevels();
    std::unique_ptr<JMIMipLevel[]> table(new (std::nothrow) JMIMipLevel[size_t(levels)]);
    if (!table)
      return;
    int32_t tiles = 0;
    for (int l = 0; l < levels; ++l) {
      table[l].firstTile = tiles;
      table[l].width = file->levelWidth(l);
      table[l].height = file->levelHeight(l);
      table[l].tileColumns = file->numXTiles(l);
      tiles += file->numXTiles(l) * file->numYTiles(l);
    }
    const Imath::Box2i& dw = file->header().dataWindow();
    fWidth = dw.max.x - dw.min.x + 1;
    fHeight = dw.max.y - dw.min.y + 1;
    if (auto* gamma = file->header().findTypedAttribute<Imf::FloatAttribute>("halvoGamma"))
      fGamma = gamma->value();
    if (auto* source = file->header().findTypedAttribute<Imf::StringAttribute>("halvoTexturePath"))
      fSourcePath = source->value();
    fLevels = std::move(table);
    fLevelCount = uint32_t(levels);
    fTileCount = tiles;
  } catch (...) {
    fLevels.reset();
    fLevelCount = 0;
    fTileCount = 0;
    if (!tolerant)
      throw;
  }
}

// ==== Build steps ====

bool JMIFillMipImage(Imf::FrameBuffer& frameBuffer, JMImage* image, float gamma) {
  Imf::Slice* slices[3] = {frameBuffer.findSlice("R"), frameBuffer.findSlice("G"),
                           frameBuffer.findSlice("B")};
  for (Imf::Slice* slice : slices)
    if (!slice || !slice->base)
      return false;
  const float power = 1.0f / gamma;
  const int32_t width = image->GetWidth();
  const int32_t height = image->GetHeight();
  auto store = [&](int c, int32_t x, int32_t y, half v) {
    *reinterpret_cast<half*>(slices[c]->base + ptrdiff_t(x) * ptrdiff_t(slices[c]->xStride) +
                             ptrdiff_t(y) * ptrdiff_t(slices[c]->yStride)) = v;
  };
  if (image->GetSampleKind() != kJMISample8 && image->GetRowFloat(0)) {
    for (int32_t y = 0; y < height; ++y) {
      float* row = image->GetRowFloat(uint32_t(y));
      if (!row)
        return false;
      for (int32_t x = 0; x < width; ++x) {
        float* p = row + 4 * x;
        if (gamma != 1.0f)
          for (int c = 1; c < 4; ++c)
            p[c] = std::pow(p[c], power);
        store(0, x, y, half(p[1]));
        store(1, x, y, half(p[2]));
        store(2, x, y, half(p[3]));
      }
    }
    return true;
  }
  half table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = half(float(std::pow(i / 255.0, double(power))));
  const uint32_t order = image->GetChannelOrder();
  const uint32_t rp = JMIChannelPos(order, 1), gp = JMIChannelPos(order, 2),
                 bp = JMIChannelPos(order, 3);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = image->GetRow32(uint32_t(y));
    if (!row)
      return false;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + 4 * x;
      store(0, x, y, rp < 4 ? table[p[rp]] : half(0.0f));
      store(1, x, y, gp < 4 ? table[p[gp]] : half(0.0f));
      store(2, x, y, bp < 4 ? table[p[bp]] : half(0.0f));
    }
  }
  return true;
}

void JMIStoreLevel(Imf::TiledOutputFile& file, const Imf::ChannelList& channels, int32_t level,
                   ChannelImage& image) {
  Imf::FrameBuffer frameBuffer;
  for (auto it = channels.begin(); it != channels.end(); ++it)
    if (ImageChannel* channel = image.Channel(it.name()))
      frameBuffer.insert(it.name(), channel->MakeSlice());
  file.setFrameBuffer(frameBuffer);
  file.writeTiles(0, file.numXTiles(level) - 1, 0, file.numYTiles(level) - 1, level, level);
}

static void shrink(const TypedImageChannel<half>& src, TypedImageChannel<half>& dst, bool alongX) {
  const int32_t ns = alongX ? src.Columns() : src.Rows();
  const int32_t nd = alongX ? dst.Columns() : dst.Rows();
  const float step = nd > 1 ? float(ns - 3) / float(nd - 1) : 1.0f;
  auto sample = [&](int32_t i, int32_t other) -> float {
    i = i < 0 ? 0 : (i > ns - 1 ? ns - 1 : i);
    return alongX ? float(src.At(i, other)) : float(src.At(other, i));
  };
  for (int32_t y = 0; y < dst.Rows(); ++y)
    for (int32_t x = 0; x < dst.Columns(); ++x) {
      const int32_t pos = alongX ? x : y;
      const int32_t other = alongX ? y : x;
      const float p = float(pos) * step;
      const int32_t c = int32_t(std::floor(p));
      const float f = p - float(c);
      const float s0 = sample(c, other), s1 = sample(c + 1, other), s2 = sample(c + 2, other);
      dst.At(x, y) = half(0.5f * ((1 - f) * s0 + f * s1) + 0.5f * ((1 - f) * s1 + f * s2));
    }
}

void JMIShrinkChannelX(ImageChannel& source, ImageChannel& destination) {
  auto* src = dynamic_cast<TypedImageChannel<half>*>(&source);
  auto* dst = dynamic_cast<TypedImageChannel<half>*>(&destination);
  if (src && dst)
    shrink(*src, *dst, true);
}

void JMIShrinkChannelY(ImageChannel& source, ImageChannel& destination) {
  auto* src = dynamic_cast<TypedImageChannel<half>*>(&source);
  auto* dst = dynamic_cast<TypedImageChannel<half>*>(&destination);
  if (src && dst)
    shrink(*src, *dst, false);
}

// ==== Worker threads ====

namespace {

// Started by construction; deletion waits until run has finished. A failure inside run is kept
// in `failed` for the build to see after the wait.
class JMIWorkerThread : public IlmThread::Thread {
public:
  ~JMIWorkerThread() override { Wait(); }
  // Waits until run has finished (once).
  void Wait() {
    if (fStarted && !fWaited) {
      fDone.wait();
      fWaited = true;
    }
  }
  bool Failed() const { return fFailed; }

protected:
  void Start() {
    start();
    fStarted = true;
  }
  template <class F> void Guarded(F&& work) {
    try {
      work();
    } catch (...) {
      fFailed = true;
    }
    fDone.post();
  }

private:
  IlmThread::Semaphore fDone{0};
  bool fStarted = false;
  bool fWaited = false;
  std::atomic<bool> fFailed{false};
};

class JMIMipFilterThread : public JMIWorkerThread {
public:
  JMIMipFilterThread(ImageChannel* source, ImageChannel* destination, int32_t direction)
      : fSource(source), fDestination(destination), fDirection(direction) {
    Start();
  }
  ~JMIMipFilterThread() override { Wait(); }
  void run() override {
    Guarded([this] {
      if (fDirection == 1)
        JMIShrinkChannelX(*fSource, *fDestination);
      else
        JMIShrinkChannelY(*fSource, *fDestination);
    });
  }

private:
  ImageChannel* fSource;
  ImageChannel* fDestination;
  int32_t fDirection;
};

class JMIStoreLevelThread : public JMIWorkerThread {
public:
  JMIStoreLevelThread(Imf::TiledOutputFile* file, const Imf::ChannelList* channels, int32_t level,
                      ChannelImage* image)
      : fFile(file), fChannels(channels), fLevel(level), fImage(image) {
    Start();
  }
  ~JMIStoreLevelThread() override { Wait(); }
  void run() override { Guarded([this] { JMIStoreLevel(*fFile, *fChannels, fLevel, *fImage); }); }

private:
  Imf::TiledOutputFile* fFile;
  const Imf::ChannelList* fChannels;
  int32_t fLevel;
  ChannelImage* fImage;
};

void shrink_all(const Imf::ChannelList& channels, ChannelImage& source, ChannelImage& destination,
                int32_t direction) {
  std::vector<std::unique_ptr<JMIMipFilterThread>> threads;
  bool failed = false;
  for (auto it = channels.begin(); it != channels.end(); ++it) {
    ImageChannel* s = source.Channel(it.name());
    ImageChannel* d = destination.Channel(it.name());
    if (s && d)
      threads.push_back(std::make_unique<JMIMipFilterThread>(s, d, direction));
  }
  for (auto& thread : threads) {
    thread->Wait();
    failed = failed || thread->Failed();
    thread.reset();
  }
  if (failed)
    throw Iex::BaseExc("mip-map filtering failed");
}

}  // namespace

void JMIShrinkX(const Imf::ChannelList& channels, ChannelImage& source, ChannelImage& destination) {
  shrink_all(channels, source, destination, 1);
}

void JMIShrinkY(const Imf::ChannelList& channels, ChannelImage& source, ChannelImage& destination) {
  shrink_all(channels, source, destination, 0);
}

// ==== Build ====

// Waits for a store thread; true when it failed.
static bool finish_store(std::unique_ptr<JMIStoreLevelThread>& thread) {
  if (!thread)
    return false;
  thread->Wait();
  bool failed = thread->Failed();
  thread.reset();
  return failed;
}

JMIMipMap* JMIBuildMipMap(const char* sourcePath, JMImage* image, const char* destinationPath,
                          bool compress, float gamma) {
  Imf::setGlobalThreadCount(GetImageWorld()->GetProcessorCount());
  const int32_t width = image->GetWidth();
  const int32_t height = image->GetHeight();
  if (width <= 0 || height <= 0)
    throw Iex::ArgExc("empty picture");

  ChannelImage current(Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(width - 1, height - 1)));
  ChannelImage next;
  for (const char* name : {"R", "G", "B"}) {
    current.AddChannel(name, Imf::HALF);
    next.AddChannel(name, Imf::HALF);
  }
  Imf::FrameBuffer frameBuffer;
  for (const char* name : {"R", "G", "B"})
    frameBuffer.insert(name, current.Channel(name)->MakeSlice());
  // Before the file is made: a picture that cannot be read leaves no texture file behind.
  if (!JMIFillMipImage(frameBuffer, image, gamma))
    throw Iex::ArgExc("a row of the picture cannot be read");

  Imf::Header header(width, height, 1.0f, Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y,
                     Imf::ZIP_COMPRESSION);
  for (const char* name : {"R", "G", "B"})
    header.channels().insert(name, Imf::Channel(Imf::HALF, 1, 1, false));
  header.setTileDescription(Imf::TileDescription(32, 32, Imf::MIPMAP_LEVELS, Imf::ROUND_UP));
  header.compression() = compress ? Imf::ZIP_COMPRESSION : Imf::RLE_COMPRESSION;
  header.insert("halvoTexturePath", Imf::StringAttribute(sourcePath ? sourcePath : ""));
  header.insert("halvoGamma", Imf::FloatAttribute(gamma));
  header.lineOrder() = Imf::INCREASING_Y;
  Imf::addWrapmodes(header, "clamp,clamp");

  JMIExrOutput output(destinationPath);
  auto file = std::make_unique<Imf::TiledOutputFile>(output, header,
                                                     GetImageWorld()->GetProcessorCount());
  const Imf::ChannelList& channels = file->header().channels();
  file->setFrameBuffer(frameBuffer);

  // Level sizes are read before the first store thread starts: from then on only the store
  // threads touch the file.
  const int levels = file->numLevels();
  std::vector<Imath::Box2i> halfWindows, levelWindows;
  for (int l = 0; l < levels; ++l) {
    levelWindows.push_back(file->dataWindowForLevel(l, l));
    halfWindows.push_back(Imath::Box2i(
        Imath::V2i(0, 0), Imath::V2i(file->levelWidth(l) - 1,
                                     file->levelHeight(l > 0 ? l - 1 : 0) - 1)));
  }

  auto store = std::make_unique<JMIStoreLevelThread>(file.get(), &channels, 0, &current);
  try {
    for (int l = 1; l < levels; ++l) {
      next.Resize(halfWindows[size_t(l)]);
      JMIShrinkX(channels, current, next);
      if (finish_store(store))
        throw Iex::BaseExc("cannot write mip level");
      current.Resize(levelWindows[size_t(l)]);
      JMIShrinkY(channels, next, current);
      store = std::make_unique<JMIStoreLevelThread>(file.get(), &channels, l, &current);
    }
  } catch (...) {
    finish_store(store);
    throw;
  }
  if (finish_store(store))
    throw Iex::BaseExc("cannot write mip level");
  file.reset();  // completes the file
  if (!output.Commit())
    throw Iex::BaseExc("cannot write the mip map file");

  return new JMIMipMap(JMIUtf8ToUtf16(destinationPath).c_str());
}

JMIMipMap* JMICreateMipMap(const char* sourcePath, const char* destinationPath, bool compress,
                           float gamma) {
  if (!sourcePath || !destinationPath)
    return nullptr;
  std::unique_ptr<JMImageSource> source(GetImageWorld()->OpenSourceUTF8(sourcePath));
  if (!source)
    return nullptr;
  std::unique_ptr<JMImage> image(source->CreateImage(0));
  source.reset();
  if (!image)
    return nullptr;
  try {
    return JMIBuildMipMap(sourcePath, image.get(), destinationPath, compress, gamma);
  } catch (...) {
    return nullptr;
  }
}

JMIMipMap* JMICreateMipMap(const char16_t* sourcePath, const char16_t* destinationPath,
                           bool compress, float gamma) {
  std::string source, destination;
  if (!JMIUtf16ToUtf8(sourcePath, &source) || !JMIUtf16ToUtf8(destinationPath, &destination))
    return nullptr;
  return JMICreateMipMap(source.c_str(), destination.c_str(), compress, gamma);
}
