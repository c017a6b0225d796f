// The project container and the archive objects of the program: QK_DocumentWrapper,
// QK_ZipArchive, QK_IsZipFile and QK_ReadArchivePreview.
#include "document/QK_DocumentWrapper.h"
#include "archive/QK_ZipArchive.h"
#include "archive/handle/archive_handle.h"
#include "archive/tests/TestSupport.h"
#include "document/io/KivoDocWriter.h"
#include "document/tests/ProjectFixture.h"
#include "foundation/QK_Error.h"

#include <catch2/catch.hpp>

using namespace archive_test;

namespace {

std::string project_data(const QK_DocumentWrapper& d) {
  return std::string(reinterpret_cast<const char*>(d.ProjectData()), d.ProjectLength());
}

// An archive of the given items, written through the handle interface.
void make_archive(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& items) {
  ArchiveHandle* h = nullptr;
  REQUIRE(zip_writer_open(path.c_str(), 0, 0, 0, 0, 0, &h));
  for (const auto& [name, data] : items) {
    REQUIRE(zip_writer_start_file(h, name.c_str()));
    REQUIRE(zip_writer_encode(h, data.data(), uint32_t(data.size())));
    REQUIRE(zip_writer_finish_file(h));
  }
  REQUIRE(zip_writer_close(h, nullptr));
}

struct error_holder {
  QK_Error* e = nullptr;
  ~error_holder() { QK_DeleteError(&e); }
  QK_Error** out() {
    QK_DeleteError(&e);
    return &e;
  }
};

}  // namespace

TEST_CASE("a compressed project is written and read back", "[archive][container]") {
  const std::string dir = scratch_dir("container_roundtrip");
  const std::string preview = std::string("\xFF\xD8\xFF\xE0", 4) + sample_data(5000, 3);
  write_file(dir + "/preview.tmp", preview);
  write_file(dir + "/Scene.kivo", "an older file that the save replaces");

  QK_DocumentWrapper out;
  out.projectItemName = "Project.kivoproj";
  out.previewItemName = "preview.jpg";
  KivoDocWriter writer;
  error_holder err;
  REQUIRE(out.Write((dir + "/Scene.kivo").c_str(), true, (dir + "/preview.tmp").c_str(), writer,
                    err.out(), &write_project));
  CHECK(err.e == nullptr);
  const std::string zip = dir + "/Scene.kivo";
  CHECK(shell("unzip -tq '" + zip + "' > /dev/null"));
  CHECK(shell("7z t '" + zip + "' > /dev/null"));
  CHECK(shell("python3 -m zipfile -t '" + zip + "' > /dev/null"));
  CHECK(shell("test ! -e '" + zip + ".kivo-tmp'"));

  QK_DocumentWrapper in;
  in.candidateNames.Add("Project.kivoproj");
  REQUIRE(in.OpenProject(zip.c_str(), err.out()));
  CHECK(project_data(in) == std::string(writer.Text(), writer.Length()));

  uint64_t count = 0;
  std::unique_ptr<uint8_t[]> bytes(QK_ReadArchivePreview(zip.c_str(), &count));
  REQUIRE(bytes);
  CHECK(std::string(reinterpret_cast<char*>(bytes.get()), count) == preview);
}

TEST_CASE("reading projects: plain files, candidates and failures", "[archive][container]") {
  const std::string dir = scratch_dir("container_read");
  error_holder err;
  SECTION("a plain project file is read whole") {
    write_file(dir + "/plain.kivo", "{\"plain\": true}");
    QK_DocumentWrapper d;
    d.candidateNames.Add("Project.kivoproj");
    REQUIRE(d.OpenProject((dir + "/plain.kivo").c_str(), err.out()));
    CHECK(project_data(d) == "{\"plain\": true}");
  }
  SECTION("the second candidate is taken when the first is missing") {
    make_archive(dir + "/old.kivo", {{"Project.vuvevevovi", "former family"}});
    QK_DocumentWrapper d;
    d.candidateNames.Add("Project.kivoproj");
    d.candidateNames.Add("Project.vuvevevovi");
    REQUIRE(d.OpenProject((dir + "/old.kivo").c_str(), err.out()));
    CHECK(project_data(d) == "former family");
  }
  SECTION("failures carry their codes and texts") {
    make_archive(dir + "/other.kivo", {{"something.txt", "x"}, {"Project.kivoproj", ""}});
    write_file(dir + "/secret.txt", "secret");
    REQUIRE(shell("cd '" + dir + "' && zip -q -P pw secret.zip secret.txt"));
    REQUIRE(shell("mkdir -p '" + dir + "/folder.kivo'"));
    // A directory counting one record more than it holds breaks off before the project item.
    make_archive(dir + "/overcounted.kivo", {{"something.txt", "x"}});
    std::string bytes = read_file(dir + "/overcounted.kivo");
    const size_t end = bytes.rfind("PK\x05\x06");
    bytes[end + 8] = bytes[end + 10] = 2;
    write_file(dir + "/overcounted.kivo", bytes);
    struct row {
      std::string path;
      const char* candidate;
      int32_t code;
      const char* message;
    };
    for (const row& r :
         {row{dir + "/missing.kivo", "Project.kivoproj", ENOENT, "Failed to open project."},
          row{dir + "/other.kivo", "brush.json", -1, "Project file not found."},
          row{dir + "/other.kivo", "Project.kivoproj", -1, "Failed to extract Project file."},
          row{dir + "/secret.zip", "secret.txt", -1, "Failed to extract Project file."},
          row{dir + "/folder.kivo", "Project.kivoproj", EISDIR, "Failed to open project."},
          row{dir + "/overcounted.kivo", "Project.kivoproj", -1,
              "The project file is damaged."}}) {
      INFO(r.path << " " << r.candidate);
      QK_DocumentWrapper d;
      d.candidateNames.Add(r.candidate);
      CHECK_FALSE(d.OpenProject(r.path.c_str(), err.out()));
      REQUIRE(err.e != nullptr);
      CHECK(err.e->code == r.code);
      CHECK(std::string(err.e->Message()) == r.message);
      CHECK(std::string(err.e->Domain()) == "QK_DocumentWrapperError");
    }
  }
  SECTION("a damaged item is not accepted") {
    const std::string data = sample_data(20000, 5);
    make_archive(dir + "/damaged.kivo", {{"Project.kivoproj", data}});
    std::string bytes = read_file(dir + "/damaged.kivo");
    bytes[30 + 16 + 200] ^= 0x55;  // inside the deflated data
    write_file(dir + "/damaged.kivo", bytes);
    QK_DocumentWrapper d;
    d.candidateNames.Add("Project.kivoproj");
    CHECK_FALSE(d.OpenProject((dir + "/damaged.kivo").c_str(), err.out()));
    REQUIRE(err.e != nullptr);
    CHECK(std::string(err.e->Message()) == "Failed to extract Project file.");
  }
}

TEST_CASE("an item that fails to extract does not block the next one", "[archive][container]") {
  const std::string dir = scratch_dir("container_next");
  make_archive(dir + "/two.zip", {{"a.txt", sample_data(4000, 9)}, {"b.txt", "sound"}});
  std::string bytes = read_file(dir + "/two.zip");
  bytes[bytes.find("PK\x01\x02") + 16] ^= 0x33;  // a's checksum in the directory
  write_file(dir + "/two.zip", bytes);
  QK_ZipArchive archive;
  error_holder err;
  REQUIRE(archive.Open((dir + "/two.zip").c_str(), err.out()));
  zip_item_info* a = archive.FindItem("a.txt", err.out());
  REQUIRE(a != nullptr);
  uint64_t count = 0;
  CHECK(archive.ExtractItem(a, &count, err.out()) == nullptr);
  REQUIRE(err.e != nullptr);
  CHECK(std::string(err.e->Message()) == "item data is damaged");
  zip_item_info* b = archive.FindItem("b.txt", err.out());
  REQUIRE(b != nullptr);
  std::unique_ptr<uint8_t[]> data(archive.ExtractItem(b, &count, err.out()));
  REQUIRE(data);
  CHECK(std::string(reinterpret_cast<char*>(data.get()), count) == "sound");
}

TEST_CASE("finding items matches whole names or the part after the last slash",
          "[archive][container]") {
  const std::string dir = scratch_dir("container_find");
  make_archive(dir + "/a.zip", {{"oldpreview.jpg", "old"}, {"x\\preview.jpg", "new"}});
  QK_ZipArchive archive;
  error_holder err;
  REQUIRE(archive.Open((dir + "/a.zip").c_str(), err.out()));
  zip_item_info* item = archive.FindItem("preview.jpg", err.out());
  REQUIRE(item != nullptr);
  CHECK(item->name == "x/preview.jpg");
  CHECK(archive.FindItem("view.jpg", err.out()) == nullptr);
  CHECK(archive.FindItem("oldpreview.jpg", err.out()) != nullptr);
  archive.Close();
  CHECK(archive.FindItem("preview.jpg", err.out()) == nullptr);
  REQUIRE(err.e != nullptr);
  CHECK(std::string(err.e->Message()) == "archive is not open");

  make_archive(dir + "/nopreview.zip", {{"Project.kivoproj", "{}"}});
  uint64_t count = 7;
  CHECK(QK_ReadArchivePreview((dir + "/nopreview.zip").c_str(), &count) == nullptr);
  CHECK(count == 0);
}

TEST_CASE("zip file test reads four bytes and rewinds", "[archive][container]") {
  const std::string dir = scratch_dir("container_iszip");
  for (auto [content, zip] : {std::pair<std::string, bool>{"PK\x03\x04rest", true},
                              {"PK\x03", false},
                              {"", false},
                              {"{\"json\": 1}", false}}) {
    write_file(dir + "/f", content);
    FILE* f = fopen((dir + "/f").c_str(), "rb");
    REQUIRE(f);
    CHECK(QK_IsZipFile(f) == zip);
    CHECK(ftell(f) == 0);
    fclose(f);
  }
}

TEST_CASE("writing projects: previews, failures and stand-alone files", "[archive][container]") {
  const std::string dir = scratch_dir("container_write");
  error_holder err;
  SECTION("a preview that cannot be read is left out") {
    QK_DocumentWrapper d;
    d.projectItemName = "brush.json";
    d.previewItemName = "preview.jpg";
    KivoDocWriter w;
    REQUIRE(d.WriteCompressed((dir + "/b.kivo").c_str(), (dir + "/none.jpg").c_str(), w,
                              err.out(), &write_project));
    QK_ZipArchive archive;
    REQUIRE(archive.Open((dir + "/b.kivo").c_str(), err.out()));
    CHECK(archive.FindItem("brush.json", err.out()) != nullptr);
    CHECK(archive.FindItem("preview.jpg", err.out()) == nullptr);
  }
  SECTION("a failing write function leaves the existing file alone") {
    write_file(dir + "/keep.kivo", "good old content");
    QK_DocumentWrapper d;
    d.projectItemName = "Project.kivoproj";
    KivoDocWriter w;
    CHECK_FALSE(d.WriteCompressed((dir + "/keep.kivo").c_str(), nullptr, w, err.out(),
                                  [](KivoDocWriter&) { return 5; }));
    REQUIRE(err.e != nullptr);
    CHECK(err.e->code == 5);
    CHECK(std::string(err.e->Message()) == "Failed to write compressed project.");
    CHECK(read_file(dir + "/keep.kivo") == "good old content");
    CHECK(shell("test ! -e '" + dir + "/keep.kivo.kivo-tmp'"));
  }
  SECTION("stand-alone: saved to the writer's path, -6 without one") {
    QK_DocumentWrapper d;
    KivoDocWriter noPath;
    CHECK_FALSE(d.WriteStandalone(noPath, err.out(), &write_project));
    REQUIRE(err.e != nullptr);
    CHECK(err.e->code == -6);
    CHECK(std::string(err.e->Message()) == "Failed to write stand-alone project.");
    KivoDocWriter withPath((dir + "/plain.kivo").c_str(), SourceRootSet(), false);
    REQUIRE(d.Write("ignored", false, nullptr, withPath, err.out(), &write_project));
    CHECK(read_file(dir + "/plain.kivo") == std::string(withPath.Text(), withPath.Length()));
  }
}
