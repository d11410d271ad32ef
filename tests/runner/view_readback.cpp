#include "view_readback.h"

#include <ctype.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

namespace runnertest {

using namespace DuiLib;

namespace {

// The list control of a work tab of "default_workspace".
CListUI* WorkTabList(const HostUiInterface* ui, CPaintManagerUI* pm, const char* tab) {
    VdUiControl* workspace = ui->FindRes(VD_RES_WORKSPACE, nullptr, "default_workspace");
    auto* page = reinterpret_cast<CControlUI*>(ui->FindLayout(VD_RES_WORKSPACE, workspace, tab));
    return page ? dynamic_cast<CListUI*>(pm->FindSubControlByName(page, "hex_data_pan")) : nullptr;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (!isxdigit(uint8_t(hex[i]))) {
            --i;
            continue;
        }
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string ToHex(const uint8_t* bytes, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 15]);
    }
    return hex;
}

}  // namespace

std::vector<uint8_t> HexTabBytes(const HostUiInterface* ui, CPaintManagerUI* pm) {
    CListUI* list = WorkTabList(ui, pm, "default_hex_tab");
    std::vector<uint8_t> bytes;
    for (int r = 0; list && r < list->GetCount(); ++r) {
        auto* row = dynamic_cast<CListTextElementUI*>(list->GetItemAt(r));
        for (int c = 1; row && c <= 32 && *row->GetText(c); ++c)
            bytes.push_back(uint8_t(strtoul(row->GetText(c), nullptr, 16)));
    }
    return bytes;
}

std::vector<std::vector<std::string>> ListTabRows(const HostUiInterface* ui, CPaintManagerUI* pm,
                                                  const char* tab, std::vector<std::string>* titles) {
    CListUI* list = WorkTabList(ui, pm, tab);
    std::vector<std::vector<std::string>> rows;
    if (!list) return rows;
    for (int c = 0; titles && list->GetHeader() && c < list->GetHeader()->GetCount(); ++c)
        titles->push_back(list->GetHeader()->GetItemAt(c)->GetText());
    for (int r = 0; r < list->GetCount(); ++r) {
        auto* row = dynamic_cast<CListTextElementUI*>(list->GetItemAt(r));
        std::vector<std::string> cells;
        for (int c = 0; row && c < row->GetTextCount(); ++c) cells.push_back(row->GetText(c));
        rows.push_back(cells);
    }
    return rows;
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7 + (i >> 8));
    return bytes;
}

std::vector<uint8_t> ReadDeviceFlash(const vd::test::DevsimProcess& devsim, uint64_t offset, uint32_t length,
                                     const std::string& device) {
    std::string answer =
        devsim.Control("read-flash " + std::to_string(offset) + " " + std::to_string(length), device);
    EXPECT_EQ(answer.rfind("ok", 0), 0u) << answer;
    if (answer.rfind("ok", 0) != 0) return {};
    return FromHex(answer.substr(answer.find('\n') + 1));
}

void WriteDeviceFlash(const vd::test::DevsimProcess& devsim, uint64_t offset,
                      const std::vector<uint8_t>& bytes, const std::string& device) {
    constexpr size_t kPiece = 4096;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        size_t size = std::min(kPiece, bytes.size() - at);
        std::string answer = devsim.Control(
            "write-flash " + std::to_string(offset + at) + " " + ToHex(bytes.data() + at, size), device);
        ASSERT_EQ(answer.rfind("ok", 0), 0u) << answer;
    }
}

}  // namespace runnertest
