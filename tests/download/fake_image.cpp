#include "fake_image.h"

#include <ctype.h>
#include <string.h>

#include <mutex>

namespace vd::test {
namespace {

std::mutex g_lock;                           // guards g_images
std::map<std::string, FakeImage*> g_images;  // path -> live fake image

FakeImage* image_of(void* handle) {
    return static_cast<FakeImage*>(handle);
}

void* i_open(const char* path) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = path ? g_images.find(path) : g_images.end();
    return it == g_images.end() ? nullptr : it->second->open_image(path);
}
void* i_open_item(void* image, const char* main_type, const char* sub_type) {
    return image && main_type && sub_type ? image_of(image)->open_item(main_type, sub_type) : nullptr;
}
uint64_t i_length(void* image, void* item) {
    return image && item ? image_of(image)->item_length(item) : 0;
}
uint64_t i_read(void* image, void* item, void* buffer, uint64_t length) {
    return image && item && buffer ? image_of(image)->read_item(item, buffer, length) : 0;
}
int i_close_item(void* image, void* item) {
    return image && item ? image_of(image)->close_item(item) : -1;
}
int i_close(void* image) {
    return image ? image_of(image)->close_image() : -1;
}

const ImageInterface kTable = {i_open, i_open_item, i_length, i_read, i_close_item, i_close};

}  // namespace

std::string FakeImage::upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

FakeImage::FakeImage(std::string path) : path_(std::move(path)) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_images[path_] = this;
}

FakeImage::~FakeImage() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_images.erase(path_);
}

const ImageInterface* FakeImage::image_interface() {
    return &kTable;
}

void FakeImage::add(const std::string& main_type, const std::string& sub_type, std::vector<uint8_t> data) {
    items_[main_type + "/" + upper(sub_type)] = std::move(data);
}

void* FakeImage::open_image(const char*) {
    if (refuse_open) return nullptr;
    ++opens;
    ++open_images;
    return this;
}

void* FakeImage::open_item(const char* main_type, const char* sub_type) {
    const std::string key = std::string(main_type, strnlen(main_type, 8)) + "/" +
                            upper(std::string(sub_type, strnlen(sub_type, 16)));
    if (!items_.count(key)) return nullptr;
    ++open_items;
    return new Item{key, 0};
}

uint64_t FakeImage::item_length(void* item) {
    const std::string& key = static_cast<Item*>(item)->key;
    const std::string sub = key.substr(key.find('/') + 1);
    if (length_.count(sub)) return length_[sub];
    return items_[key].size();
}

uint64_t FakeImage::read_item(void* handle, void* buffer, uint64_t length) {
    Item* item = static_cast<Item*>(handle);
    const std::vector<uint8_t>& data = items_[item->key];
    uint64_t end = data.size();
    const std::string sub = item->key.substr(item->key.find('/') + 1);
    if (cut_.count(sub) && cut_[sub] < end) end = cut_[sub];
    if (item->position >= end) return 0;
    const uint64_t n = std::min<uint64_t>(length, end - item->position);
    memcpy(buffer, data.data() + item->position, n);
    item->position += n;
    return n;
}

int FakeImage::close_item(void* item) {
    delete static_cast<Item*>(item);
    --open_items;
    if (fail_close_item > 0) {
        --fail_close_item;
        return -1;
    }
    return 0;
}

int FakeImage::close_image() {
    --open_images;
    return 0;
}

}  // namespace vd::test
