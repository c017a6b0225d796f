#include "foundation/QK_Path.h"
#include "foundation/tests/TempFolder_p.h"

#include <catch2/catch.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

// GIO keeps a few blocks of its MIME database unreferenced for the life of the process (104
// bytes once, however many lookups follow): LeakSanitizer is told they are GIO's.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libgio-2.0.so\n";
}

namespace {

std::string S(const QK_String& s) { return s.Buffer(); }

void touch(const std::string& path, const std::string& content = "x") {
  std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> names(QK_StringList* list) {
  std::unique_ptr<QK_StringList> owned(list);
  std::vector<std::string> out;
  for (int32_t i = 0; i < owned->Count(); ++i) out.push_back((*owned)[i].Buffer());
  return out;
}

}  // namespace

TEST_CASE("paths are taken apart at '/'", "[foundation][path]") {
  struct Row { const char* path; const char* parent; const char* file; const char* base; const char* ext; };
  const Row rows[] = {
      {"/d/a/b.txt", "/d/a", "b.txt", "b", "txt"},
      {"/d/a/", "/d/a", "", "", ""},
      {"b.txt", "", "", "b", "txt"},
      {"/d/a/Pic.Final.PNG", "/d/a", "Pic.Final.PNG", "Pic.Final", "png"},
      {"/d/a.b/c", "/d/a.b", "c", "c", ""},
      {"/", "", "", "", ""},
  };
  for (const Row& row : rows) {
    const QK_Path p(row.path);
    INFO(row.path);
    CHECK(S(p.ParentFolder()) == row.parent);
    CHECK(S(p.FileName()) == row.file);
    CHECK(S(p.BaseName()) == row.base);
    CHECK(S(p.Extension()) == row.ext);
  }
  CHECK(S(QK_Path::FromStoredText("C:\\docs\\a.png")) == "C:/docs/a.png");
  CHECK(S(QK_Path("/d/a/").Append("sub")) == "/d/a/sub");
  CHECK(S(QK_Path("/d/a").Append("/sub")) == "/d/a/sub");
  CHECK(S(QK_Path("").Append("sub")) == "sub");
  QK_Path withExt("/d/folder/");
  withExt.AddExtension("kivo");
  CHECK(S(withExt) == "/d/folder.kivo");
  CHECK(names(QK_Path("/a/b").SplitComponents()) == std::vector<std::string>{"", "a", "b"});
  CHECK(S(QK_Path("/d/a/Pic.PNG").WithNumber(3, " ")) == "/d/a/Pic 3.png");
  CHECK(S(QK_Path("/d/a/Pic").WithNumber(3, "_")) == "/d/a/Pic_3");

  // Only the working folder goes in front: ".." is the kernel's to resolve, after links.
  QK_Path rel("x/./y/../z");
  rel.MakeAbsolute();
  char cwd[4096];
  REQUIRE(getcwd(cwd, sizeof cwd));
  CHECK(S(rel) == std::string(cwd) + "/x/./y/../z");
  QK_Path abs("/a/link/../b");
  abs.MakeAbsolute();
  CHECK(S(abs) == "/a/link/../b");

  CHECK(S(QK_Path::FromFileURL("file:///tmp/My%20File%23%25.png")) == "/tmp/My File#%.png");
  CHECK(S(QK_Path::FromFileURL("file://localhost/a/b")) == "/a/b");
  CHECK(QK_Path::FromFileURL("").IsEmpty());
  CHECK(QK_Path::FromFileURL("http://x/a").IsEmpty());
  CHECK(QK_Path::FromFileURL("file://otherhost/a").IsEmpty());
}

TEST_CASE("MIME types and document file kinds", "[foundation][path]") {
  struct Row { const char* path; const char* mime; };
  const Row rows[] = {
      {"/a/PIC.JPG", "image/jpeg"}, {"/a/notes", "application/octet-stream"},
      {"/a/scene.brle", "application/x-vnd.qk_kivodoc"}, {"/a/x.kivo", "application/x-vnd.qk_kivodoc"},
      {"/a/s.kivostyle", "application/x-vnd.qk_kivostyledoc"},
      {"/a/e.brelleexport", "application/x-vnd.qk_kivoexportdoc"},
      {"/a/k.kivoaction", "application/octet-stream"}, {"/a/d.json", "application/json"},
      {"/a/t.TXT", "text/plain"}, {"/a/s.wav", "audio/x-wav"}, {"/a/m.m4v", "video/mpeg"},
  };
  for (const Row& row : rows) {
    INFO(row.path);
    CHECK(S(QK_Path(row.path).MimeType()) == row.mime);
  }
  CHECK(S(QK_Path("/a/s.wav").MimeCategory()) == "audio");

  TempFolder dir;
  touch(dir / "pic.png");
  REQUIRE(QK_Path((dir / "pic.png").c_str()).CreateShortcut((dir / "shortcut").c_str()) == 0);
  CHECK(QK_Path((dir / "shortcut").c_str()).IsShortcut());
  CHECK(S(QK_Path((dir / "shortcut").c_str()).MimeType()) == "image/png");
  CHECK(QK_Path((dir / "pic.png").c_str()).CreateShortcut((dir / "shortcut").c_str()) == -5);

  CHECK(QK_FileTypeOfExtension(".KIVO") == 1);
  CHECK(QK_FileTypeOfExtension("brle") == 20);
  CHECK(QK_FileTypeOfExtension("json") == 1000);
  CHECK(QK_FileTypeOfExtension("xyz") == 200);
  CHECK(QK_FileTypeOfPath("/d/x.Brelle") == 10);
  CHECK(S(QK_FileTypeExtension(1, true)) == ".kivo");
  CHECK(S(QK_FileTypeExtension(99, true)).empty());
  CHECK(S(QK_FileTypePattern(12)) == "*.vuvevevovi");
  // The former family's stand-alone project: its extension is the one its pattern names.
  CHECK(S(QK_FileTypeExtension(12, false)) == "vuvevevovi");
  CHECK(QK_FileTypeOfExtension("vuvevevovi") == 12);
  CHECK(S(QK_Path("/a/p.vuvevevovi").MimeType()) == "application/x-vnd.qk_kivodoc");
  CHECK(QK_FileTypeFlag(1));
  CHECK_FALSE(QK_FileTypeFlag(21));
  CHECK(S(QK_Path::WithFileType("/d/name.brle", 1)) == "/d/name.kivo");
  CHECK(S(QK_Path::WithFileType("/d/name.kivo", 1)) == "/d/name.kivo");
  CHECK(S(QK_Path::WithFileType("/d/name", 1)) == "/d/name");
  CHECK(S(QK_Path::ReplaceExtension("/d/a.b/c", "png")) == "/d/a.b/c");
  CHECK(S(QK_Path::ReplaceExtension(".hidden", "png")) == ".hidden");
}

TEST_CASE("file-system queries and changes", "[foundation][path]") {
  TempFolder dir;
  const QK_Path folder(dir.path.c_str());
  CHECK(folder.IsFolder());
  CHECK_FALSE(folder.FileExists());
  touch(dir / "a.txt", "hello");
  QK_Path a((dir / "a.txt").c_str());
  CHECK(a.FileExists());
  CHECK(a.FileSize() == 5);
  CHECK(a.CanRead());
  CHECK(a.ModificationTime() > 1600000000u);
  CHECK(QK_Path("a.txt").CanRead() == false);  // relative
  // The desktop's descriptions by name alone (the file need not exist), "<EXT> File" for a type
  // the MIME database does not know, nothing without an extension.
  const struct {
    const char* name;
    const char* kind;
  } kinds[] = {{"a.txt", "plain text document"}, {"never.PNG", "PNG image"},
               {"x.qzq", "QZQ File"}, {"plain", ""}};
  for (const auto& k : kinds) {
    CAPTURE(k.name);
    CHECK(S(QK_Path((dir / k.name).c_str()).KindDescription()) == k.kind);
  }
  CHECK(S(folder.KindDescription()) == "Folder");
  CHECK(S(a.MakeUnique(" ")) == dir / "a 1.txt");
  CHECK(S(QK_Path((dir / "new.txt").c_str()).MakeUnique(" ")) == dir / "new.txt");

  CHECK(a.CopyTo(a.Buffer()));  // itself: nothing to do
  CHECK(a.CopyTo((dir / "b.txt").c_str()));
  CHECK(QK_Path((dir / "b.txt").c_str()).FileSize() == 5);
  CHECK_FALSE(QK_Path((dir / "none").c_str()).CopyTo((dir / "c.txt").c_str()));
  CHECK_FALSE(a.CopyTo((dir / "missing/c.txt").c_str()));

  QK_Path b((dir / "b.txt").c_str());
  REQUIRE(b.Rename("renamed.txt"));
  CHECK(S(b) == dir / "renamed.txt");
  CHECK(b.FileExists());
  // A rename onto an existing file fails and loses neither file.
  touch(dir / "other.txt", "xyz");
  CHECK_FALSE(b.Rename("other.txt"));
  CHECK(S(b) == dir / "renamed.txt");
  CHECK(b.FileSize() == 5);
  CHECK(QK_Path((dir / "other.txt").c_str()).FileSize() == 3);
  // A new name is a name: nothing that leaves the folder.
  REQUIRE(QK_Path((dir / "sub").c_str()).CreateFolder(false, false));
  for (const char* name : {"../x.txt", "sub/x.txt", "..", ".", "", "sub\\x.txt"}) {
    CAPTURE(name);
    CHECK_FALSE(b.Rename(name));
    CHECK(S(b) == dir / "renamed.txt");
    CHECK(b.FileSize() == 5);
  }
  CHECK_FALSE(QK_Path((dir.path + "/../x.txt").c_str()).FileExists());
  CHECK_FALSE(QK_Path((dir / "sub/x.txt").c_str()).FileExists());
  CHECK(b.Delete());
  CHECK(b.Delete());  // already gone
  CHECK_FALSE(QK_Path((dir / "missing/x").c_str()).Delete());

  QK_Path deep((dir / "p/q/r").c_str());
  CHECK_FALSE(deep.CreateFolder(false, false));
  CHECK(deep.CreateFolder(true, true));
  struct stat st;
  REQUIRE(stat(deep.Buffer(), &st) == 0);
  CHECK((st.st_mode & 0002) == 0);  // never world-writable
  CHECK(deep.CreateFolder(false, false));  // exists already
}

TEST_CASE("folder listings skip dot entries and, unless asked, hidden ones", "[foundation][path]") {
  TempFolder dir;
  touch(dir / "visible");
  touch(dir / ".hidden");
  for (const bool hidden : {false, true}) {
    QK_FileListing listing(dir.path.c_str(), hidden);
    std::set<std::string> seen;
    while (const char* name = listing.NextFile()) seen.insert(name);
    CHECK(listing.NextFile() == nullptr);
    CHECK(seen == (hidden ? std::set<std::string>{".hidden", "visible"} : std::set<std::string>{"visible"}));
  }
  QK_FileListing none((dir / "visible").c_str(), true);  // not a folder
  CHECK(none.NextFile() == nullptr);
}

namespace {

// The trash of this process's files: GIO reads XDG_DATA_HOME once, so it is set before main.
struct TrashHome {
  TempFolder folder;
  std::string data = folder / "data";
  TrashHome() {
    mkdir(data.c_str(), 0700);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
};
const TrashHome gTrashHome;

}  // namespace

TEST_CASE("the trash takes files without deleting them", "[foundation][path]") {
  TempFolder dir;
  const std::string trash = gTrashHome.data + "/Trash";
  touch(dir / "doomed file.txt", "keep me");
  CHECK(QK_Path((dir / "doomed file.txt").c_str()).MoveToRecycleBin());
  CHECK_FALSE(QK_Path((dir / "doomed file.txt").c_str()).FileExists());
  CHECK(QK_Path((trash + "/files/doomed file.txt").c_str()).FileSize() == 7);
  std::ifstream info(trash + "/info/doomed file.txt.trashinfo");
  std::string line1, line2;
  std::getline(info, line1);
  std::getline(info, line2);
  CHECK(line1 == "[Trash Info]");
  CHECK(line2 == "Path=" + dir.path + "/doomed%20file.txt");
  // A second file of the same name gets its own entry.
  touch(dir / "doomed file.txt");
  CHECK(QK_Path((dir / "doomed file.txt").c_str()).MoveToRecycleBin());
  CHECK(QK_Path((trash + "/files/doomed file.2.txt").c_str()).FileExists());
  CHECK_FALSE(QK_Path((dir / "never existed").c_str()).MoveToRecycleBin());
  CHECK_FALSE(QK_Path((dir / "no folder/never existed").c_str()).MoveToRecycleBin());
  CHECK_FALSE(QK_Path("").MoveToRecycleBin());
}

TEST_CASE("the trash resolves '..' after symbolic links, as the kernel does", "[foundation][path]") {
  // D/link -> D/real/deep: D/link/../victim.txt is D/real/victim.txt, never the bystander
  // D/victim.txt that a textual rule would name.
  TempFolder dir;
  const std::string trash = gTrashHome.data + "/Trash";
  REQUIRE(QK_Path((dir / "real/deep").c_str()).CreateFolder(false, true));
  REQUIRE(symlink((dir / "real/deep").c_str(), (dir / "link").c_str()) == 0);
  touch(dir / "victim.txt", "bystander");
  touch(dir / "real/victim.txt", "meant");
  const QK_Path target((dir / "link/../victim.txt").c_str());
  REQUIRE(target.FileExists());
  CHECK(target.MoveToRecycleBin());
  CHECK(QK_Path((dir / "victim.txt").c_str()).FileSize() == 9);
  CHECK_FALSE(QK_Path((dir / "real/victim.txt").c_str()).FileExists());
  std::ifstream info(trash + "/info/victim.txt.trashinfo");
  std::string line1, line2;
  std::getline(info, line1);
  std::getline(info, line2);
  CHECK(line2 == "Path=" + dir.path + "/real/victim.txt");
  std::system(("rm -f '" + trash + "/files/victim.txt' '" + trash + "/info/victim.txt.trashinfo'").c_str());

  // A link trashed is the link, not what it points to.
  CHECK(QK_Path((dir / "link").c_str()).MoveToRecycleBin());
  CHECK(QK_Path((dir / "real/deep").c_str()).IsFolder());
}

TEST_CASE("the command runner passes arguments untouched and returns exit codes", "[foundation][path]") {
  QK_StringList none;
  CHECK(QK_RunShellCommand("true", none) == 0);
  CHECK(QK_RunShellCommand("false", none) == 1);
  CHECK(QK_RunShellCommand("/no/such/program", none) == -1);
  QK_StringList exit7;
  exit7.Add("-c");
  exit7.Add("exit 7");
  CHECK(QK_RunShellCommand("sh", exit7) == 7);

  TempFolder dir;
  QK_StringList args;
  args.Add("-c");
  args.Add("printf '%s|' \"$@\" > \"$0\"");
  args.Add((dir / "out").c_str());
  for (const char* a : {"a", "b c", "; touch pwned", "$(id)", "`id`", "x&y"}) args.Add(a);
  CHECK(QK_RunShellCommand("sh", args) == 0);
  std::ifstream in(dir / "out");
  std::string got;
  std::getline(in, got);
  CHECK(got == "a|b c|; touch pwned|$(id)|`id`|x&y|");
  CHECK_FALSE(QK_Path((dir / "pwned").c_str()).FileExists());
}

TEST_CASE("program folders, temporary files and writability", "[foundation][path]") {
  const QK_Path program = QK_Path::ProgramFile();
  CHECK(program.FileExists());
  CHECK(S(QK_Path::ProgramFolder()) == S(program.ParentFolder()));
  CHECK_FALSE(QK_Path::ProgramFolder().CanWrite());
  CHECK_FALSE(program.CanWrite());

  std::vector<std::string> paths(64);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&paths, t] {
      for (int i = 0; i < 8; ++i) paths[static_cast<size_t>(t * 8 + i)] = QK_Path::NewTempFilePath().Buffer();
    });
  for (std::thread& t : threads) t.join();
  std::set<std::string> unique(paths.begin(), paths.end());
  CHECK(unique.size() == 64);
  for (const std::string& p : paths) {
    struct stat st;
    REQUIRE(lstat(p.c_str(), &st) == 0);  // created, as a plain file only we can read
    CHECK(S_ISREG(st.st_mode));
    CHECK((st.st_mode & 077) == 0);
    CHECK(S(QK_Path(p.c_str()).ParentFolder()) == S(QK_Path::TempFolder()));
    unlink(p.c_str());
  }

  TempFolder dir;
  CHECK(QK_Path(dir.path.c_str()).CanWrite());
  CHECK(QK_Path((dir / "new.txt").c_str()).CanWrite());
  CHECK_FALSE(QK_Path((dir / "new.txt").c_str()).FileExists());  // the probe is removed again
  // A folder whose name is a prefix of the program's folder is not "above" it.
  const std::string sibling = std::string(QK_Path::ProgramFolder().Buffer()) + "_sibling";
  REQUIRE(QK_Path(sibling.c_str()).CreateFolder(false, false));
  CHECK(QK_Path(sibling.c_str()).CanWrite());
  rmdir(sibling.c_str());
}

TEST_CASE("image sequences", "[foundation][path]") {
  TempFolder dir;
  for (const char* n : {"shot0010.png", "shot0011.png", "shot0012.png", "shot0013.png", "shot0015.png",
                        "1234.png", "1235.png", "still.png", "run9999.png", "run10000.png", "cap01.PNG", "cap02.PNG",
                        "frame1", "frame2"})
    touch(dir / n);
  const auto seq = [&](const char* name) {
    std::vector<std::string> out;
    for (const std::string& p : names(QK_Path::ImageSequenceFiles((dir / name).c_str())))
      out.push_back(p.substr(dir.path.size() + 1));
    return out;
  };
  CHECK(seq("shot0010.png") == std::vector<std::string>{"shot0010.png", "shot0011.png", "shot0012.png", "shot0013.png"});
  CHECK(seq("1234.png") == std::vector<std::string>{"1234.png", "1235.png"});
  CHECK(seq("still.png").empty());
  CHECK(seq("missing0001.png").empty());
  CHECK(seq("run9999.png") == std::vector<std::string>{"run9999.png", "run10000.png"});
  // Names keep their case, and a name without extension gets no trailing '.'.
  CHECK(seq("cap01.PNG") == std::vector<std::string>{"cap01.PNG", "cap02.PNG"});
  CHECK(seq("frame1") == std::vector<std::string>{"frame1", "frame2"});
}
