// Reading zip archives: the walk of the central directory on a worker thread (zip::reader), and
// the decoding of one item given its local header offset (zip::decoder, zip::input).
#pragma once

#include "archive/pipeline/generic.h"
#include "archive/zip/zip_format.h"

#include <memory>
#include <string>

namespace zip {

// Builds the decompressing input of one method over `source` (not owned). Methods other than
// stored, deflate, Deflate64 and bzip2 are added this way; h is the item's local header with the
// central directory's sizes.
using method_factory = std::unique_ptr<nio::input> (*)(nio::input* source, const header& h);
// Registers (or with null removes) the decoder of a compression method; not thread-safe, call it
// before archives are read.
void set_method_decoder(uint32_t method, method_factory factory);

// Walks the central directory and publishes, per item, a directory element, or a file element
// followed by its data fork (sizes, CRC-32 and local header offset). A failure ends the walk as
// at the end of the archive; finish raises it.
class reader : public generic::reader {
 public:
  explicit reader(nio::input* source) : generic::reader(source) {}
  ~reader() override { stop_worker(); }
  void run() override;
  const end_group& ends() const { return fEnds; }

 private:
  end_group fEnds;
};

// The decoding chain of one item: limit, decryption, decompression, CRC. Reads deliver at most
// the item's uncompressed size; close reads and drops the rest and verifies the check values.
class input : public nio::filter_input {
 public:
  // source: the archive input positioned at the local header (not owned). central, when given,
  // supplies the sizes and CRC-32 of the central directory, which win over the local header's.
  input(nio::input* source, const std::string& passphrase, const header* central);
  ~input() override;
  // Reads the local header and builds and opens the chain. Raises the format, passphrase and
  // method errors of the zip format.
  void open() override;
  // Drains and verifies: "digest mismatch, data is invalid" for a wrong CRC-32, HMAC or size.
  void close() override;
  int64_t size() override { return int64_t(fHeader.uncompressed_size); }
  uint64_t do_read(void* destination, uint64_t count) override;
  // Asked when the passphrase does not fit; raises "bad zip passphrase".
  virtual void request_passphrase();
  const header& item_header() const { return fHeader; }

 private:
  struct chain;
  std::string fPassphrase;
  header fHeader;
  bool fHaveCentral = false;
  header fCentral;
  std::unique_ptr<chain> fChain;
  nio::input* fTop = nullptr;
  uint64_t fDelivered = 0;
  bool fSizeKnown = false;
  bool fOpen = false;
};

// Decodes items of one archive on its owner's thread over its own channel.
class decoder : public generic::decoder {
 public:
  explicit decoder(nio::input* source);
  ~decoder() override;
  // Positions at the local header and opens the item's chain; the chain is owned by the decoder
  // and replaced by the next call. Raises "zip decoder cannot seek within the archive".
  nio::input* open_item(int64_t locator) override;
  // The same with the central directory's sizes and CRC-32 (the record of the walk).
  nio::input* open_item(int64_t locator, uint64_t compressedSize, uint64_t uncompressedSize,
                        uint32_t crc);
  // Closes (and verifies) the current item.
  void close_item() override;

 private:
  nio::input* open_with(int64_t locator, const header* central);
  std::unique_ptr<input> fItem;
};

// The facades through which the handle interface drives the zip reader and decoder.
class reader_interface : public generic::reader_pimpl {
 public:
  explicit reader_interface(nio::input* source) : fImpl(std::make_unique<reader>(source)) {}
  void start() { fImpl->start(); }
  generic::element* next() { return fImpl->next(); }
  void resume() { fImpl->resume(); }
  // Stops the walk and raises an error the worker stored.
  void finish() { fImpl->finish(); }
  void cancel() { fImpl->cancel(); }
  void set_passphrase(const std::string& p) { fImpl->set_passphrase(p); }
  reader& impl() { return *fImpl; }

 private:
  std::unique_ptr<reader> fImpl;
};

class decoder_interface : public generic::decoder_pimpl {
 public:
  explicit decoder_interface(nio::input* source) : fImpl(std::make_unique<decoder>(source)) {}
  void open() { fImpl->open(); }
  void close() { fImpl->close(); }
  nio::input* open_item(int64_t locator) { return fImpl->open_item(locator); }
  nio::input* open_item(int64_t locator, uint64_t compressedSize, uint64_t uncompressedSize,
                        uint32_t crc) {
    return fImpl->open_item(locator, compressedSize, uncompressedSize, crc);
  }
  void close_item() { fImpl->close_item(); }
  void set_passphrase(const std::string& p) { fImpl->passphrase = p; }

 private:
  std::unique_ptr<decoder> fImpl;
};

}  // namespace zip
