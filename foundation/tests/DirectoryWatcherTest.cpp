#include "foundation/QK_DirectoryWatcher.h"

#include "foundation/QK_MainThread.h"
#include "foundation/QK_Handler.h"
#include "foundation/QK_Message.h"

#include <catch2/catch.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Report {
  int32_t what;
  std::string path;
  void* userData;
};

class Recorder : public QK_Handler {
public:
  std::vector<Report> got;
  void HandleMessage(QK_Message* message) override {
    got.push_back({message->fWhat, message->GetString("path"), message->GetPtr("UserData")});
  }
};

// A scratch folder, a stand-in main window, and the round trip of a change: the watcher reads
// the kernel's notices, then the main thread pumps the reports.
struct WatchFixture {
  std::string root;
  QK_DirectoryWatcher* watcher = QK_DirectoryWatcher::Shared();
  int writes = 0;

  WatchFixture() {
    QK_RecordMainThread();
    gMainWnd = reinterpret_cast<QK_Wnd*>(this);
    root = std::string(KIVO_TEST_BINARY_DIR) + "/watch-" + std::to_string(getpid());
    std::system(("rm -rf '" + root + "'").c_str());
    mkdir(root.c_str(), 0755);
  }
  ~WatchFixture() {
    Settle();
    gMainWnd = nullptr;
    std::system(("rm -rf '" + root + "'").c_str());
  }
  std::string Path(const char* name) const { return root + "/" + name; }
  // Writes the file as another program would; each write is longer than the last, so it counts
  // as a change even within the clock's resolution.
  void Write(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    REQUIRE(f);
    ++writes;
    for (int i = 0; i < writes; ++i)
      std::fputc('x', f);
    std::fclose(f);
  }
  void Settle() {
    watcher->Flush();
    QK_PumpMainThreadQueue();
  }
};

} // namespace

TEST_CASE_METHOD(WatchFixture, "changes made by others are reported, the program's own are not",
                 "[foundation]") {
  const std::string doc = Path("doc.kivo");
  Write(doc);
  Recorder handler;
  int data = 0;
  watcher->WatchFile(&handler, 7001, &data, doc.c_str());
  Settle();
  CHECK(handler.got.empty()); // registering reports nothing

  Write(doc);
  Settle();
  REQUIRE(handler.got.size() == 1);
  CHECK(handler.got[0].what == 7001);
  CHECK(handler.got[0].path == doc);
  CHECK(handler.got[0].userData == &data);

  // The program's own save, bracketed by the ignore list, stays unreported.
  watcher->IgnorePath(doc.c_str());
  Write(doc);
  Settle();
  watcher->StopIgnoringPath(doc.c_str());
  Settle();
  CHECK(handler.got.size() == 1);

  // Renamed into place, as `sed -i` and most editors save.
  const std::string temp = Path("doc.tmp");
  Write(temp);
  REQUIRE(std::rename(temp.c_str(), doc.c_str()) == 0);
  Settle();
  CHECK(handler.got.size() == 2);

  // Deleted: nothing; made again with a later time: reported.
  REQUIRE(unlink(doc.c_str()) == 0);
  Settle();
  CHECK(handler.got.size() == 2);
  Write(doc);
  Settle();
  CHECK(handler.got.size() == 3);

  // While disabled nothing is reported; a later change is.
  watcher->fEnabled = false;
  Write(doc);
  Settle();
  CHECK(handler.got.size() == 3);
  watcher->fEnabled = true;
  Write(doc);
  Settle();
  CHECK(handler.got.size() == 4);

  // Times set by `touch`: forward is reported, back is not; another file of the folder reaches
  // no one.
  REQUIRE(std::system(("touch -d '2030-01-01' '" + doc + "'").c_str()) == 0);
  Settle();
  CHECK(handler.got.size() == 5);
  REQUIRE(std::system(("touch -d '2001-01-01' '" + doc + "'").c_str()) == 0);
  Write(Path("other.txt"));
  Settle();
  CHECK(handler.got.size() == 5);

  watcher->RemoveView(&handler);
}

TEST_CASE_METHOD(WatchFixture, "registrations count their uses and end their folder's watch",
                 "[foundation]") {
  const int before = watcher->CountFolderWatches();
  const std::string a = Path("a.txt"), b = Path("b.txt");
  Write(a);
  Write(b);
  Recorder handler, other;
  watcher->WatchFile(&handler, 1, nullptr, a.c_str());
  watcher->WatchFile(&handler, 1, nullptr, a.c_str());
  watcher->WatchFile(&other, 2, nullptr, a.c_str());
  CHECK(watcher->CountFolderWatches() == before + 1);
  Settle();

  Write(a);
  Settle();
  CHECK(handler.got.size() == 1); // one report per distinct registration
  CHECK(other.got.size() == 1);

  watcher->StopWatching(&handler, 1, nullptr, a.c_str(), false);
  Write(a);
  Settle();
  CHECK(handler.got.size() == 2); // one use left
  watcher->StopWatching(&handler, 1, nullptr, a.c_str(), false);
  watcher->StopWatching(&other, 2, nullptr, nullptr, false);
  Settle();
  CHECK(watcher->CountFolderWatches() == before);

  // Two files of one folder: RemoveView ends both and the watch.
  watcher->WatchFile(&handler, 1, nullptr, a.c_str());
  watcher->WatchFile(&handler, 1, nullptr, b.c_str());
  CHECK(watcher->CountFolderWatches() == before + 1);
  watcher->RemoveView(&handler);
  CHECK(watcher->CountFolderWatches() == before);

  // A report already on its way to a handler that stopped watching is dropped.
  watcher->WatchFile(&other, 2, nullptr, b.c_str());
  Settle();
  const size_t had = other.got.size();
  Write(b);
  watcher->Flush();
  watcher->RemoveView(&other);
  QK_PumpMainThreadQueue();
  CHECK(other.got.size() == had);
}

TEST_CASE_METHOD(WatchFixture, "stopping a folder with its subfolders", "[foundation]") {
  for (const char* folder : {"work", "work/old", "workshop"})
    mkdir(Path(folder).c_str(), 0755);
  Write(Path("work/old/f.txt"));
  Write(Path("workshop/g.txt"));
  const int before = watcher->CountFolderWatches();
  Recorder h;
  const std::string work = Path("work");
  watcher->WatchFile(&h, 3, nullptr, work.c_str());                       // watch of root
  watcher->WatchFile(&h, 3, nullptr, Path("work/old").c_str());           // watch of work
  watcher->WatchFile(&h, 3, nullptr, Path("work/old/f.txt").c_str());     // watch of work/old
  watcher->WatchFile(&h, 3, nullptr, Path("workshop/g.txt").c_str());     // watch of workshop
  CHECK(watcher->CountFolderWatches() == before + 4);

  watcher->StopWatching(&h, 3, nullptr, work.c_str(), true);
  // The watches of root and work lost their only registration; workshop and work/old stay.
  CHECK(watcher->CountFolderWatches() == before + 2);
  Settle();
  Write(Path("work/old/f.txt"));
  Write(Path("workshop/g.txt"));
  Settle();
  CHECK(h.got.size() == 2);
  watcher->RemoveView(&h);
  CHECK(watcher->CountFolderWatches() == before);

  // A folder that cannot be read is dropped with its registrations.
  watcher->WatchFile(&h, 3, nullptr, Path("missing/x.txt").c_str());
  Settle();
  CHECK(watcher->CountFolderWatches() == before);
}

TEST_CASE_METHOD(WatchFixture, "a registered folder reports entries made and removed inside it",
                 "[foundation]") {
  const std::string shots = Path("shots");
  mkdir(shots.c_str(), 0755);
  Recorder folderHandler, fileHandler;
  watcher->WatchFile(&folderHandler, 4, nullptr, shots.c_str());
  const std::string inside = shots + "/a.png";
  Write(inside);
  watcher->WatchFile(&fileHandler, 5, nullptr, inside.c_str()); // the same folder, read for files
  Settle();
  folderHandler.got.clear();

  // New entries, renames and removals move the folder's time; the folder is reported each time
  // its time moves forward.
  auto changed = [&](const std::function<void()>& change) {
    const size_t before = folderHandler.got.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(15)); // past the clock's resolution
    change();
    Settle();
    return folderHandler.got.size() - before;
  };
  CHECK(changed([&] { Write(shots + "/b.png"); }) == 1);
  CHECK(folderHandler.got.back().path == shots);
  CHECK(changed([&] { std::rename((shots + "/b.png").c_str(), (shots + "/c.png").c_str()); }) == 1);
  CHECK(changed([&] { unlink((shots + "/c.png").c_str()); }) == 1);
  // Rewriting a file in it changes the file, not the folder.
  CHECK(changed([&] { Write(inside); }) == 0);
  CHECK(fileHandler.got.size() == 1);

  // The folder's registration ends; the file inside is still read.
  watcher->RemoveView(&folderHandler);
  Settle();
  Write(inside);
  Settle();
  CHECK(fileHandler.got.size() == 2);
  CHECK(folderHandler.got.empty() == false);
  watcher->RemoveView(&fileHandler);
}

TEST_CASE_METHOD(WatchFixture, "changes that no close, no new time or no folder announce",
                 "[foundation]") {
  const std::string doc = Path("doc.txt");
  Write(doc);
  Recorder handler;
  watcher->WatchFile(&handler, 8001, nullptr, doc.c_str());
  Settle();

  SECTION("a writer that keeps the file open, and truncate(2)") {
    FILE* f = std::fopen(doc.c_str(), "a");
    REQUIRE(f);
    std::fputs("more", f);
    std::fflush(f);
    Settle();
    CHECK(handler.got.size() == 1);  // before the close
    std::fclose(f);
    Settle();
    CHECK(handler.got.size() == 1);  // the close changed nothing more
    REQUIRE(truncate(doc.c_str(), 0) == 0);
    Settle();
    CHECK(handler.got.size() == 2);
  }

  SECTION("a same-size replacement that keeps the time") {
    struct stat before;
    REQUIRE(stat(doc.c_str(), &before) == 0);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // Renamed into place with the old time (touch -r): another file.
    const std::string temp = Path("doc.new");
    FILE* f = std::fopen(temp.c_str(), "w");
    REQUIRE(f);
    for (off_t i = 0; i < before.st_size; ++i)
      std::fputc('y', f);
    std::fclose(f);
    REQUIRE(utimensat(AT_FDCWD, temp.c_str(), times, 0) == 0);
    REQUIRE(std::rename(temp.c_str(), doc.c_str()) == 0);
    Settle();
    CHECK(handler.got.size() == 1);
    // Rewritten in place with the old time set back: the change time tells.
    struct stat now;
    REQUIRE(stat(doc.c_str(), &now) == 0);
    const timespec same[2] = {now.st_atim, now.st_mtim};
    f = std::fopen(doc.c_str(), "r+");
    REQUIRE(f);
    std::fputc('z', f);
    std::fclose(f);
    REQUIRE(utimensat(AT_FDCWD, doc.c_str(), same, 0) == 0);
    Settle();
    CHECK(handler.got.size() == 2);
  }

  SECTION("a watched folder deleted and made again") {
    const std::string sub = Path("sub"), inner = Path("sub/f.txt");
    mkdir(sub.c_str(), 0755);
    Write(inner);
    Recorder inside;
    watcher->WatchFile(&inside, 8002, nullptr, inner.c_str());
    Settle();
    REQUIRE(std::system(("rm -rf '" + sub + "'").c_str()) == 0);
    Settle();
    CHECK(inside.got.empty());
    mkdir(sub.c_str(), 0755);
    Settle();
    Write(inner);
    Settle();
    REQUIRE(inside.got.size() == 1);
    CHECK(inside.got[0].path == inner);
    Write(inner);
    Settle();
    CHECK(inside.got.size() == 2);

    // Renamed away and another folder put in its place: the new one is read.
    REQUIRE(std::rename(sub.c_str(), Path("old").c_str()) == 0);
    Settle();
    mkdir(sub.c_str(), 0755);
    Settle();
    Write(Path("old/f.txt"));  // the folder that went away reports nothing
    Settle();
    CHECK(inside.got.size() == 2);
    Write(inner);
    Settle();
    CHECK(inside.got.size() == 3);
    watcher->RemoveView(&inside);
  }
  watcher->RemoveView(&handler);
}
