#pragma once
// Writer of the firmware image container. Items are collected first (bytes in memory, a file,
// or an item of an open image) and copied when the image is written, in bounded chunks: a file
// is never read into memory whole, and its holes and zero blocks stay holes in the image.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vdimage/reader.h"

namespace vdimage {

class ImageWriter {
  public:
    // Each Add checks the types (main 1..8 bytes, sub 1..16 bytes, no NUL inside) and refuses a
    // pair that is already present (the sub type compared without case, as lookups do).
    bool AddFromMemory(std::string_view main_type, std::string_view sub_type, std::vector<uint8_t> data,
                       std::string* error);
    // The file is opened now (so a missing file is reported here) and copied by Write.
    bool AddFromFile(std::string_view main_type, std::string_view sub_type, const std::string& path,
                     std::string* error);
    // Item `index` of `source`, which stays alive until the writer is gone.
    bool AddFromImage(std::string_view main_type, std::string_view sub_type,
                      std::shared_ptr<const ImageReader> source, size_t index, std::string* error);
    // Drops the item of these types; false when there is none.
    bool Remove(std::string_view main_type, std::string_view sub_type);
    bool Contains(std::string_view main_type, std::string_view sub_type) const;
    size_t size() const { return items_.size(); }

    // Writes the image to `path`: a new file beside it, renamed over it only when complete, so a
    // failure leaves any earlier file (even the source of AddFromImage) untouched.
    bool Write(const std::string& path, std::string* error) const;

    ImageWriter();
    ~ImageWriter();
    ImageWriter(ImageWriter&&) noexcept;
    ImageWriter& operator=(ImageWriter&&) noexcept;

  private:
    struct Item;
    bool Add(std::unique_ptr<Item> item, std::string* error);
    long FindItem(std::string_view main_type, std::string_view sub_type) const;
    // Places every item after the index, each on the alignment boundary.
    bool LayOut(std::vector<ItemEntry>* entries, std::string* error) const;
    static bool CopyItem(const Item& item, const ItemEntry& placed, int out, std::string* error);
    std::vector<std::unique_ptr<Item>> items_;
};

// One item that CopyImageReplacing puts in place of the source's item of the same types (or
// adds when the source has none): from `file` when it is not empty, else from `data`.
struct Replacement {
    std::string main_type;
    std::string sub_type;
    std::string file;
    std::vector<uint8_t> data;
};

// Writes `output` as a copy of the image `source` in which the given items are replaced or
// added; every other item keeps its bytes and its order. `output` may be `source` itself.
bool CopyImageReplacing(const std::string& source, const std::string& output,
                        const std::vector<Replacement>& replacements, std::string* error);

// Writes item `index` of `image` to the file `path` (replaced when complete, holes kept).
bool ExtractItem(const ImageReader& image, size_t index, const std::string& path, std::string* error);

}  // namespace vdimage
