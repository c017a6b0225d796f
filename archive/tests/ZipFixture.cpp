#include "archive/tests/ZipFixture.h"

#include "archive/tests/TestSupport.h"

#include <sstream>

namespace archive_test {

std::vector<zip_entry> walk_zip(const std::string& path) {
  fs::file channel;
  channel.open_path(path, fs::kReadShared);
  zip::reader_interface reader(&channel);
  reader.set_passphrase("unused");
  reader.start();
  std::vector<zip_entry> out;
  while (generic::element* e = reader.next()) {
    if (const generic::item* it = e->as_item()) {
      zip_entry z;
      z.name = it->name;
      z.directory = e->as_directory() != nullptr;
      z.attributes = it->attributes;
      z.time = it->time2;
      out.push_back(z);
    } else if (const generic::fork* f = e->as_fork()) {
      zip_entry& z = out.back();
      z.compressed = uint64_t(f->compressed_size);
      z.uncompressed = uint64_t(f->size);
      z.crc = f->check;
      z.offset = f->locator;
    }
    reader.resume();
  }
  reader.finish();
  return out;
}

std::string decode_zip_item(const std::string& path, const zip_entry& e,
                            const std::string& passphrase) {
  fs::file channel;
  channel.open_path(path, fs::kReadShared);
  zip::decoder_interface decoder(&channel);
  decoder.set_passphrase(passphrase);
  nio::input* in = decoder.open_item(e.offset, e.compressed, e.uncompressed, e.crc);
  std::string data = read_all(*in, 10000);
  decoder.close_item();
  return data;
}

bool refuses_wrong_passphrases(const std::string& path, const zip_entry& e) {
  // A wrong passphrase passes the traditional one-byte check 1 time in 256 (the AES verifier 1
  // in 65,536); the data then fails its checks instead. Either way no data comes out, and among
  // a few wrong passphrases one is refused at the check.
  bool refused = false;
  for (int i = 0; i < 8; i++) {
    try {
      decode_zip_item(path, e, "wrong" + std::to_string(i));
      return false;  // data from a wrong passphrase
    } catch (const basic::passphrase_exception& x) {
      refused = refused || std::string(x.what()) == "bad zip passphrase";
    } catch (const basic::cloneable_exception&) {
    }
  }
  return refused;
}

std::map<std::string, python_entry> python_infolist(const std::string& path) {
  const std::string out = path + ".info";
  // Names without the UTF-8 flag are cp437 to python; Unix hosts store UTF-8 bytes there.
  shell("python3 -c \"import zipfile,sys\nfor i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        " n = i.filename if i.flag_bits & 0x800 or i.create_system != 3 else "
        "i.filename.encode('cp437').decode('utf-8', 'replace')\n"
        " print(i.compress_size, i.file_size, i.CRC, i.header_offset, int(i.is_dir()), n)\" '" +
        path + "' > '" + out + "'");
  std::map<std::string, python_entry> m;
  std::istringstream in(read_file(out));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    python_entry p;
    int dir;
    l >> p.compressed >> p.uncompressed >> p.crc >> p.offset >> dir;
    p.directory = dir != 0;
    std::string name;
    std::getline(l, name);
    name = name.substr(1);
    while (!name.empty() && name.back() == '/') name.pop_back();
    m[name] = p;
  }
  return m;
}

}  // namespace archive_test
