#pragma once
// An in-memory firmware image behind an ImageInterface, for unit tests: items by main and sub type
// (sub type without regard to case), a read position per open item, and failures on request.
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "vd/image.h"

namespace vd::test {

class FakeImage {
  public:
    // OpenImage answers for this path only.
    explicit FakeImage(std::string path = "fake.img");
    ~FakeImage();

    static const ImageInterface* image_interface();

    void add(const std::string& main_type, const std::string& sub_type, std::vector<uint8_t> data);
    // Reads of this item stop short after `bytes` bytes in all.
    void cut_reads(const std::string& sub_type, uint64_t bytes) { cut_[upper(sub_type)] = bytes; }
    // The item reports this length whatever it holds.
    void fake_length(const std::string& sub_type, uint64_t length) { length_[upper(sub_type)] = length; }

    bool refuse_open = false;
    int fail_close_item = 0;  // CloseItem answers -1 this many times
    int open_images = 0, open_items = 0, opens = 0;

    // Entry points (through the table).
    void* open_image(const char* path);
    void* open_item(const char* main_type, const char* sub_type);
    uint64_t item_length(void* item);
    uint64_t read_item(void* item, void* buffer, uint64_t length);
    int close_item(void* item);
    int close_image();

    static std::string upper(std::string s);

  private:
    struct Item {
        std::string key;
        uint64_t position = 0;
    };
    std::string path_;
    std::map<std::string, std::vector<uint8_t>> items_;  // main + '/' + upper(sub)
    std::map<std::string, uint64_t> cut_, length_;
};

}  // namespace vd::test
