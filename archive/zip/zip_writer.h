#pragma once
// Zip archive writing: the writer's worker thread turns the directory, file and data-fork
// elements handed to it into local headers, item data (compressed, optionally encrypted, with
// its CRC-32), data descriptors where the output cannot seek, the central directory and the end
// records, with zip64 records where sizes demand them.

#include "archive/pipeline/generic.h"
#include "archive/zip/zip_format.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zip {

// How items are compressed: method -1 means 8 (deflate); level -1 the compressor's default;
// parameter is the method's own (PPMd: the memory size in MiB).
struct compression_settings {
  std::vector<std::array<uint8_t, 12>> alternatives;
  int32_t method = -1;
  int32_t parameter = -1;
  int64_t level = -1;
};

// One encryption method: kind 1 traditional PKWARE, 2 WinZip AES (key_length 16, 24 or 32).
struct encryption_method {
  int64_t kind = 0;
  int64_t key_length = 0;
};

struct encryption_settings {
  int64_t kind = 0;
  std::string passphrase;
  std::vector<encryption_method> methods;  // more than one is refused when an item is written
};


// The encoding chain of one item over the archive output: compressor, encryption, CRC-32.
class output : public nio::filter_output {
public:
  // raw: the buffered archive output (not owned); e: the item's header, completed by close.
  output(nio::output* raw, header* e, const std::string& passphrase, int32_t parameter,
         int64_t level);
  ~output() override;
  void open() override;
  // Closes the compressor and the ciphers, writes the authentication code and the data
  // descriptor where needed, and stores CRC-32 and sizes in the header.
  void close() override;
  void write(const void* bytes, uint64_t count) override;
  void flush() override;

private:
  struct layers;
  nio::output* fRaw;
  header* fEntry;
  std::string fPassphrase;
  int32_t fParameter;
  int64_t fLevel;
  uint64_t fStart = 0;
  uint64_t fCount = 0;
  std::unique_ptr<layers> fLayers;
};

// The zip format's writer worker. Owner protocol (see generic::writer): start, then wait once
// (the worker announces that it is ready); per item add the file and its data fork and
// exchange, attach the fork's input and resume, then wait for the item to be written; at the end
// exchange (null: the archive is complete) and finish.
// Items whose sizes reach this need zip64 values in their local header (4 GiB; tests lower it).
void set_local_limit_for_testing(uint64_t limit);

class writer : public generic::writer {
public:
  explicit writer(nio::output* target);
  // The worker uses this class's members: it is stopped before they go.
  ~writer() override { stop_worker(); }
  void run() override;
  void set_compression(const compression_settings& s) { fCompression = s; }
  void set_encryption(const encryption_settings& s) { fEncryption = s; }

private:
  void write_local_header(const header& e);
  void write_central_header(const header& e);
  void write_end_records(uint64_t count, uint64_t dirStart, uint64_t dirSize);
  void write_item(const generic::item& it, bool seekable);

  compression_settings fCompression;
  encryption_settings fEncryption;
  std::vector<header> fHeaders;  // of the items written so far, for the central directory
};

// The facade through which the handle interface drives a zip writer it owns.
class writer_interface : public generic::writer_pimpl {
public:
  explicit writer_interface(nio::output* target) : fImpl(std::make_unique<writer>(target)) {}
  void add(const generic::element& e) { fImpl->add(e); }
  void start() { fImpl->start(); }
  void finish() { fImpl->finish(); }
  generic::element* exchange() { return fImpl->exchange(); }
  void step() { fImpl->step(); }
  void resume() { fImpl->resume(); }
  void wait() { fImpl->wait(); }
  void cancel() { fImpl->cancel(); }
  void set_compression(const compression_settings& s) { fImpl->set_compression(s); }
  void set_encryption(const encryption_settings& s) { fImpl->set_encryption(s); }

private:
  std::unique_ptr<writer> fImpl;
};

}  // namespace zip
