#include "test_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <sim/programs.h>
#include <vd/le.h>

namespace vd::command::test {

TestFolder::TestFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vdcommand-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TestFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string file = path_ + "/" + name;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + file);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != bytes.size()) throw std::runtime_error("cannot write " + file);
    return file;
}

std::string TestFolder::write(const std::string& name, const std::string& text) const {
    return write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> testProgram(uint32_t logAddress, uint32_t runAddress, uint32_t delayMs, uint32_t result,
                                 uint32_t valueBase, size_t size) {
    std::vector<uint8_t> image(size, 0xC3);
    vd_put_le32(image.data(), 0xEA000000u);
    vd_put_le32(image.data() + 4, logAddress);
    vd_put_le32(image.data() + 8, runAddress);
    vd_sim_program_stamp(image.data(), static_cast<uint32_t>(image.size()), VD_SIM_PROGRAM_TEST, delayMs,
                         result, valueBase);
    return image;
}

}  // namespace vd::command::test
