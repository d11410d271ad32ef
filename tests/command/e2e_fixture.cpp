#include "e2e_fixture.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include <platform/module.h>

namespace vd::command::test {

namespace {

std::vector<uint8_t> fromHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1) break;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

std::string toHex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) text += {digits[b >> 4], digits[b & 15]};
    return text;
}

// The answer's lines after "ok", joined.
std::string payload(const std::string& answer) {
    std::istringstream lines(answer);
    std::string line, out;
    std::getline(lines, line);
    while (std::getline(lines, line)) out += line;
    return out;
}

}  // namespace

const DeviceCommandInterface* commandLibrary() {
    static const DeviceCommandInterface* table = [] {
        void* module = vd_module_load("VardoCommand.dll");
        if (module == nullptr) return static_cast<const DeviceCommandInterface*>(nullptr);
        auto getInterface =
            reinterpret_cast<DeviceCommandGetInterfaceFn>(vd_module_symbol(module, "GetInterface"));
        const DeviceCommandInterface* t = getInterface ? getInterface(nullptr) : nullptr;
        if (t) t->Init(nullptr, nullptr);
        return t;
    }();
    return table;
}

void CommandE2eTest::start(const std::string& mode, std::vector<std::string> extra) {
    mark_ = 0;
    vd::test::DevsimOptions options;
    options.mode = mode;
    options.extra_args = std::move(extra);
    std::string error;
    ASSERT_TRUE(devsim.Start(options, &error)) << error;
    cmd = commandLibrary();
    ASSERT_NE(cmd, nullptr) << vd_module_error();
    path = devsim.DevicePath("dev0");
}

void CommandE2eTest::restart(const std::string& mode, std::vector<std::string> extra) {
    devsim.Stop();
    start(mode, std::move(extra));
}

void CommandE2eTest::mark() {
    auto entries = devsim.Transcript("dev0");
    mark_ = entries.empty() ? 0 : entries.back().seq;
}

std::vector<vd::sim::TranscriptEntry> CommandE2eTest::transactions() const {
    std::vector<vd::sim::TranscriptEntry> out;
    for (const auto& e : devsim.Transcript("dev0"))
        if (e.seq > mark_ && (e.kind == vd::sim::EntryKind::Fel || e.kind == vd::sim::EntryKind::Fes))
            out.push_back(e);
    return out;
}

int CommandE2eTest::openHandles() const {
    int open = 0;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);;) {
        open = 0;
        for (const auto& e : devsim.Transcript("dev0")) {
            if (e.kind == vd::sim::EntryKind::Open) ++open;
            if (e.kind == vd::sim::EntryKind::Close) --open;
        }
        if (open == 0 || std::chrono::steady_clock::now() >= until) return open;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void CommandE2eTest::control(const std::string& request) const {
    std::string answer = devsim.Control(request, "dev0");
    ASSERT_EQ(answer.rfind("ok", 0), 0u) << request << ": " << answer;
}

std::vector<uint8_t> CommandE2eTest::readFlash(uint64_t byteOffset, uint32_t length) const {
    return fromHex(
        payload(devsim.Control("read-flash " + std::to_string(byteOffset) + " " + std::to_string(length))));
}

std::vector<uint8_t> CommandE2eTest::readMemory(uint32_t address, uint32_t length) const {
    return fromHex(
        payload(devsim.Control("read-mem " + std::to_string(address) + " " + std::to_string(length))));
}

void CommandE2eTest::writeMemory(uint32_t address, const std::vector<uint8_t>& bytes) const {
    control("write-mem " + std::to_string(address) + " " + toHex(bytes));
}

}  // namespace vd::command::test
