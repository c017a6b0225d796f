#include "archive/pipeline/generic.h"

#include <cstring>

namespace generic {

fork::fork(const fork& other)
    : element(kFork),
      fork_type(other.fork_type),
      size(other.size),
      compressed_size(other.compressed_size),
      check(other.check),
      locator(other.locator),
      second_locator(other.second_locator),
      contents(other.contents.count()),
      input(other.input) {
  name = other.name;
  if (other.contents.count())
    std::memcpy(contents.data(), other.contents.data(), other.contents.count());
}

// ==== reader =====================================================================================

reader::reader(nio::input* source)
    : fSource(source), fStart(source->position()), fInput(source, 65536) {
  fBody.owner = this;
  fThread.set_on_end(&reader::on_end, this);
  fGo.set();
  fReady.reset();
}

reader::~reader() { stop_worker(); }

void reader::stop_worker() {
  fCancelled.store(true, std::memory_order_release);
  fGo.set();
  fThread.join();
}

void reader::run() { publish(nullptr); }

void reader::body::run() {
  try {
    owner->run();
  } catch (...) {
    // The owner may still hold the element published last: let it finish with it before the
    // walk ends, so no element is lost (cancellation also sets go).
    if (owner->fOutstanding) owner->fGo.wait();
    owner->fCurrent = nullptr;
    owner->fReady.set();
    throw;
  }
}

void reader::on_end(void* self) {
  reader* r = static_cast<reader*>(self);
  r->fEnded.store(true, std::memory_order_release);
  r->fReady.set();
}

void reader::start() {
  fEnded.store(false, std::memory_order_release);
  fThread.start(&fBody);
}

void reader::finish() {
  cancel();
  fGo.set();
  fThread.join();
  fThread.raise_carried();
}

element* reader::next() {
  if (fEnded.load(std::memory_order_acquire)) return nullptr;
  fReady.wait_unless(fEnded);
  return fEnded.load(std::memory_order_acquire) ? nullptr : fCurrent;
}

void reader::wait_go() {
  fGo.wait();
  fOutstanding = false;
  if (fCancelled.load(std::memory_order_acquire))
    basic::fail<basic::cancel_exception>("cancelled reader");
}

void reader::publish(element* e) {
  fCurrent = e;
  fOutstanding = e != nullptr;
  fReady.set();
}

void reader::request_passphrase() {
  wait_go();
  publish(&fPassphraseElement);
  wait_go();
}

// ==== writer =====================================================================================

writer::writer(nio::output* target)
    : fTarget(target), fStart(target->tell()), fOutput(target, 65536) {
  fBody.owner = this;
  fThread.set_on_end(&writer::on_end, this);
}

writer::~writer() { stop_worker(); }

void writer::stop_worker() {
  if (!fJoined) {
    fCancelled.store(true, std::memory_order_release);
    fGo.set();
    fThread.join();
    fJoined = true;
  }
}

void writer::run() {
  publish(nullptr);
  yield();
}

void writer::body::run() {
  try {
    owner->run();
  } catch (...) {
    owner->fCurrent = nullptr;
    throw;
  }
}

void writer::on_end(void* self) {
  writer* w = static_cast<writer*>(self);
  w->fEnded.store(true, std::memory_order_release);
  w->fReady.set();
}

void writer::add(const element& e) {
  if (const item* it = e.as_item()) {
    if (const directory* d = e.as_directory())
      fItems.push_back(std::make_unique<directory>(*d));
    else if (const file* f = e.as_file())
      fItems.push_back(std::make_unique<file>(*f));
    else if (const mover* m = e.as_mover())
      fItems.push_back(std::make_unique<mover>(*m));
    (void)it;
  } else if (const fork* f = e.as_fork()) {
    auto key = std::make_pair(f->name, f->fork_type);
    if (!fForks.count(key)) fForks.emplace(key, std::make_unique<fork>(*f));
  }
}

fork* writer::pending_fork(const std::string& name, int32_t type) {
  auto it = fForks.find(std::make_pair(name, type));
  return it == fForks.end() ? nullptr : it->second.get();
}

void writer::start() {
  fGo.reset();
  fReady.reset();
  fEnded.store(false, std::memory_order_release);
  fJoined = false;
  fThread.start(&fBody);
}

void writer::finish() {
  fGo.set();
  fThread.join();
  fJoined = true;
  fThread.raise_carried();
}

element* writer::exchange() {
  step();
  return fEnded.load(std::memory_order_acquire) ? nullptr : fCurrent;
}

void writer::step() {
  fGo.set();
  wait();
}

void writer::wait() {
  if (fEnded.load(std::memory_order_acquire)) return;
  fReady.wait_unless(fEnded);
}

void writer::yield() {
  fReady.set();
  fGo.wait();
  if (fCancelled.load(std::memory_order_acquire))
    basic::fail<basic::cancel_exception>("cancelled writer");
}

// ==== decoder ====================================================================================

decoder::decoder(nio::input* source)
    : fSource(source), fStart(source->position()), fInput(source, 65536) {}

}  // namespace generic
