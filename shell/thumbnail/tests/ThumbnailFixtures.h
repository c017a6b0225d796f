// Documents and images made at test time for the thumbnailer tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace thumb_test {

using Bytes = std::vector<uint8_t>;

// A JPEG (quality 95) whose top half is one colour and bottom half another, with a horizontal
// ramp in green so that scaling errors show.
Bytes MakeJpeg(uint32_t width, uint32_t height, uint32_t top = 0xD02010, uint32_t bottom = 0x1030C0);
// A small RGBA PNG.
Bytes MakePng(uint32_t width, uint32_t height);
std::string Base64(const Bytes& bytes);

// The three document kinds as the document writers lay them out.
std::string LegacyDocument(const std::string& base64);
std::string JsonProject(const std::string& base64, bool pretty);

// A container written by the zip writer: items in order, each {name, content} (a name given with
// '\' separators lands in a folder).
void WriteContainer(const std::string& path, const std::vector<std::pair<std::string, std::string>>& items);

// A zip built record by record, for damage the writer cannot make: one item, stored (method 0)
// or deflated (8), with the stated size and CRC given (or computed when negative).
struct RawItem {
  std::string name;
  Bytes data;           // as stored
  int method = 0;
  int64_t stated = -1;  // the uncompressed size written in both headers
  int64_t crc = -1;
};
Bytes RawZip(const std::vector<RawItem>& items);
// Raw deflate of count zero bytes.
Bytes DeflatedZeros(uint64_t count);

void WriteFile(const std::string& path, const std::string& bytes);
void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
std::string Scratch(const std::string& name);

// Reads a PNG back as RGBA; false when it is no PNG.
bool ReadPng(const std::string& path, uint32_t* width, uint32_t* height, Bytes* rgba);

// Runs a shell command line, its output to *output when given; the exit status.
int Run(const std::string& command, std::string* output = nullptr);
// A path quoted for the shell.
std::string Quote(const std::string& text);

}  // namespace thumb_test
