// The format-neutral half of archive reading and writing. A worker thread walks the archive
// while its owner consumes or supplies one element at a time; the two hand control back and forth
// through two auto-reset events (go: owner -> worker, ready: worker -> owner). Every wait of the
// owner also ends when the worker has ended, so a failed worker never leaves its owner waiting.
#pragma once

#include "archive/streams/stream.h"
#include "archive/streams/thread.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace generic {

class item;
class directory;
class file;
class fork;
class mover;
class passphrase;

// The unit handed between the threads. Each query returns the element itself when it is of that
// kind, else null; directories, files and movers also answer as_item.
class element {
 public:
  enum : int32_t { kDirectory = 1, kFile = 2, kFork = 3, kMover = 4, kPassphrase = 5 };
  explicit element(int32_t k) : kind(k) {}
  virtual ~element() = default;
  virtual const item* as_item() const { return nullptr; }
  virtual item* as_item() { return nullptr; }
  virtual const directory* as_directory() const { return nullptr; }
  virtual directory* as_directory() { return nullptr; }
  virtual const file* as_file() const { return nullptr; }
  virtual file* as_file() { return nullptr; }
  virtual const fork* as_fork() const { return nullptr; }
  virtual fork* as_fork() { return nullptr; }
  virtual const mover* as_mover() const { return nullptr; }
  virtual mover* as_mover() { return nullptr; }
  virtual const passphrase* as_passphrase() const { return nullptr; }
  virtual passphrase* as_passphrase() { return nullptr; }
  virtual const element* as_other() const { return nullptr; }
  virtual element* as_other() { return nullptr; }

  int32_t kind;
  std::string name;  // UTF-8, '/' separators
};

// Common part of directories, files and movers.
class item : public element {
 public:
  const item* as_item() const override { return this; }
  item* as_item() override { return this; }

  uint64_t time1 = 0;      // 100-ns ticks since 1601-01-01 UTC
  uint64_t time2 = 0;      // the zip layer's item time
  uint32_t attributes = 0; // DOS bits: 0x01 read-only, 0x02 hidden, 0x04 system, 0x10, 0x20
  uint32_t mode;           // POSIX permission bits

 protected:
  item(int32_t k, uint32_t m) : element(k), mode(m) {}
};

class directory : public item {
 public:
  directory() : item(kDirectory, 0750) {}
  const directory* as_directory() const override { return this; }
  directory* as_directory() override { return this; }
};

class file : public item {
 public:
  file() : item(kFile, 0640) {}
  const file* as_file() const override { return this; }
  file* as_file() override { return this; }
};

class mover : public item {
 public:
  mover() : item(kMover, 0640) {}
  const mover* as_mover() const override { return this; }
  mover* as_mover() override { return this; }
  std::string second_name;
};

// The data of the item of the same name; fork type 0 is the data fork.
class fork : public element {
 public:
  fork() : element(kFork) {}
  fork(const fork& other);
  fork& operator=(const fork&) = delete;
  const fork* as_fork() const override { return this; }
  fork* as_fork() override { return this; }

  int32_t fork_type = 0;
  int64_t size = -1;             // uncompressed size, -1 when absent
  int64_t compressed_size = -1;  // -1 when absent
  uint32_t check = 0;            // CRC-32 as read from the archive
  int64_t locator = -1;          // zip: offset of the local header
  int64_t second_locator = -1;
  nio::block<1> contents;        // data carried in memory (empty in zip)
  nio::input* input = nullptr;   // where the writer reads the fork's data; not owned
  std::string failure;           // set by a writer that dropped the item: why
};

// Publishing it asks the owner for a passphrase.
class passphrase : public element {
 public:
  passphrase() : element(kPassphrase) {}
  const passphrase* as_passphrase() const override { return this; }
  passphrase* as_passphrase() override { return this; }
};

// ==== reader =====================================================================================

// Walks an archive on a worker thread and publishes its elements one at a time.
// Owner: start, then next/resume until next gives null, then finish (or destroy, which cancels).
class reader : public basic::runnable {
 public:
  // source: the archive input (not owned), read through a 65,536-byte buffer.
  explicit reader(nio::input* source);
  // Cancels and joins the worker.
  ~reader() override;

  // The worker's task: the base publishes nothing (an archive without elements).
  void run() override;
  virtual void start();
  // Cancels, wakes and joins the worker, then raises the error it carries (cancellation: none).
  virtual void finish();
  // Waits for the next element; null at the end, after a failure, or once the worker has ended.
  // The element stays valid until resume.
  virtual element* next();
  virtual void resume() { fGo.set(); }
  virtual void cancel() { fCancelled.store(true, std::memory_order_release); }

  const std::string& get_passphrase() const { return fPassphrase; }
  void set_passphrase(const std::string& p) { fPassphrase = p; }

 protected:
  // Cancels, wakes and joins the worker without raising. A subclass whose run uses its own
  // members calls this from its destructor, before those members go.
  void stop_worker();
  // Worker side. Raise basic::cancel_exception "cancelled reader" when cancelled.
  void wait_go();
  void publish(element* e);
  void request_passphrase();

  std::string fPassphrase;
  nio::input* fSource;
  uint64_t fStart;
  nio::buffered_input fInput;
  bool fSequential = false;
  file fFile;
  directory fDirectory;
  fork fFork;
  mover fMover;
  passphrase fPassphraseElement;

 private:
  static void on_end(void* self);
  struct body : basic::runnable {
    reader* owner;
    void run() override;
  } fBody;

  basic::thread fThread;
  basic::event fGo;
  basic::event fReady;
  std::atomic<bool> fCancelled{false};
  std::atomic<bool> fEnded{false};
  element* fCurrent = nullptr;
  bool fOutstanding = false;  // worker side: an element is published and not yet released
};

// ==== writer =====================================================================================

// Writes an archive on a worker thread: the owner adds the elements of one item and exchanges;
// the worker publishes the fork whose data it wants and yields; the owner attaches the data input
// and resumes; wait returns when the item is written. The archive format's writer supplies run.
class writer : public basic::runnable {
 public:
  // target: the archive output (not owned), written through a 65,536-byte buffer.
  explicit writer(nio::output* target);
  // Cancels and joins a worker that was not joined.
  ~writer() override;

  // The worker's task: the base publishes nothing and yields once.
  void run() override;
  // A directory or file is appended to the pending items as a copy; a fork is kept as a copy
  // unless one of the same name and type is pending; other kinds are ignored.
  virtual void add(const element& e);
  virtual void start();
  // Releases the worker, joins it and raises its error.
  virtual void finish();
  // step, then the element the worker published (null at the end or after a failure).
  virtual element* exchange();
  virtual void step();
  virtual void resume() { fGo.set(); }
  // Waits until the worker yields (or has ended).
  virtual void wait();
  virtual void cancel() { fCancelled.store(true, std::memory_order_release); }

  // Pending items in the order added, and the fork of a name and type (null when none).
  const std::vector<std::unique_ptr<item>>& pending_items() const { return fItems; }
  fork* pending_fork(const std::string& name, int32_t type);

 protected:
  // Cancels, wakes and joins a worker that was not joined, without raising. A subclass whose run
  // uses its own members calls this from its destructor, before those members go.
  void stop_worker();
  // Worker side: sets ready, waits for go; raises "cancelled writer" when cancelled.
  void yield();
  void publish(element* e) { fCurrent = e; }
  bool cancelled() const { return fCancelled.load(std::memory_order_acquire); }

  nio::output* fTarget;
  uint64_t fStart;
  nio::buffered_output fOutput;

 private:
  static void on_end(void* self);
  struct body : basic::runnable {
    writer* owner;
    void run() override;
  } fBody;

  basic::thread fThread;
  basic::event fGo;
  basic::event fReady;
  std::atomic<bool> fCancelled{false};
  std::atomic<bool> fEnded{false};
  bool fJoined = true;
  element* fCurrent = nullptr;
  std::vector<std::unique_ptr<item>> fItems;
  std::map<std::pair<std::string, int32_t>, std::unique_ptr<fork>> fForks;
};

// ==== decoder ====================================================================================

// Decodes single items on its owner's thread, given where they are in the archive.
class decoder {
 public:
  // source: the archive input (not owned), read through a 65,536-byte buffer.
  explicit decoder(nio::input* source);
  virtual ~decoder() = default;
  virtual void open() {}
  virtual void close() {}
  // The input delivering the item's decoded data (owned by the decoder), or null.
  virtual nio::input* open_item(int64_t) { return nullptr; }
  virtual void close_item() {}

  std::string passphrase;

 protected:
  nio::input* fSource;
  uint64_t fStart;
  nio::buffered_input fInput;
};

// Markers of the facades that forward to an implementation object.
class reader_pimpl {};
class writer_pimpl {};
class decoder_pimpl {};

}  // namespace generic
