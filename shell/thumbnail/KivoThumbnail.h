#pragma once
// Finding the thumbnail that the program's document writers embed in a document: the Base64
// text of an image file, in the "DocumentThumbnail" entry of a legacy text document, in the
// "thumbnail" member of a JSON project, or in the JSON project entry of a zip container.
//
// Documents come from anywhere, so every size is capped: the document, the project entry of a
// container (checked against what actually inflates) and, in KivoThumbnailImage.h, the image.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Documents larger than this are not read.
constexpr size_t kKivoThumbnailDocumentLimit = size_t(64) << 20;
// A container's project entry larger than this is not extracted.
constexpr uint64_t kKivoThumbnailEntryLimit = uint64_t(16) << 20;
// Containers of this size or more are not opened.
constexpr size_t kKivoThumbnailContainerLimit = 0xA00000;

// The program's document type text; the legacy text format begins with it.
extern const char kKivoDocumentMimeType[];

// Decodes standard Base64 (RFC 4648 alphabet); CR, LF, tab and space are skipped, padding is
// optional but nothing but blanks may follow it. False (out emptied) for any other character, a
// dangling sixth bit group or an empty result.
[[nodiscard]] bool KivoDecodeBase64(const char* text, size_t length, std::vector<uint8_t>* out);

// The Base64 text of a JSON project's "thumbnail" member: the first quoted text after the key.
// text is zero-terminated; false when the key or either quote is missing.
[[nodiscard]] bool KivoFindJsonThumbnail(const char* text, const char** begin, size_t* length);

// The embedded image file of the document at path (UTF-8), decoded from Base64, in *image.
// A zip container is read in place through the archive reader. False with *error set to a short
// reason when the document has no readable thumbnail or breaks a limit.
[[nodiscard]] bool KivoExtractThumbnail(const char* path, std::vector<uint8_t>* image,
                                        std::string* error);
