#include "fake_host_ui.h"

#include <string.h>

namespace runnertest {

struct FakeSlots {
    static FakeHostUi& H() { return FakeHostUi::Get(); }
    static std::string Name(VdUiControl* token) {
        return token ? *reinterpret_cast<std::string*>(token) : "";
    }

    static VdUiControl* FindRes(int type, VdUiControl* container, const char* name) {
        std::string n = name ? name : "";
        if (container) return H().Token(Name(container) + "/" + n);
        switch (type) {
            case VD_RES_WORKSPACE:
                return H().Token("workspace:" + n);
            case VD_RES_PROPERTY:
                return H().Token("property:" + n);
            case VD_RES_RUNLOG:
                return H().Token("runlog");
            default:
                return nullptr;
        }
    }
    static int SetResText(VdUiControl* target, const void* data, int length, int append, int) {
        if (!target || length < 0 || (!data && length)) return -1;
        std::string bytes(static_cast<const char*>(data), size_t(length));
        FakeHostUi& h = H();
        std::lock_guard<std::mutex> guard(h.lock_);
        h.calls_.push_back({Name(target), bytes, length, append});
        if (Name(target) == "runlog") {
            std::string text(bytes.c_str());
            h.run_log_ = append ? h.run_log_ + text : text;
        }
        return -2;
    }
    static int GetResText(VdUiControl* target, char* destination, int size) {
        if (!target || !destination || size < 1) return -1;
        FakeHostUi& h = H();
        std::lock_guard<std::mutex> guard(h.lock_);
        std::string text;
        for (auto& [name, value] : h.property_texts_)
            if ("property:" + name == Name(target)) text = value;
        snprintf(destination, size_t(size), "%s", text.c_str());
        return int(text.size());
    }
    static VdUiContainer* GetPropertyLayout(int clear) {
        FakeHostUi& h = H();
        std::lock_guard<std::mutex> guard(h.lock_);
        if (clear) ++h.property_clears_;
        return nullptr;
    }
    static int AppendPropertyItem(const char*, const char*, const char*, const char*) { return 0; }
    static VdUiPaintManager* GetPaintManager() { return nullptr; }
};

FakeHostUi& FakeHostUi::Get() {
    static FakeHostUi* host = new FakeHostUi;
    return *host;
}

FakeHostUi::FakeHostUi() {
    table_.FindRes = FakeSlots::FindRes;
    table_.SetResText = FakeSlots::SetResText;
    table_.GetResText = FakeSlots::GetResText;
    table_.GetPropertyLayout = FakeSlots::GetPropertyLayout;
    table_.AppendPropertyItem = FakeSlots::AppendPropertyItem;
    table_.GetPaintManager = FakeSlots::GetPaintManager;
}

VdUiControl* FakeHostUi::Token(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    for (std::string* token : tokens_)
        if (*token == name) return reinterpret_cast<VdUiControl*>(token);
    tokens_.push_back(new std::string(name));
    return reinterpret_cast<VdUiControl*>(tokens_.back());
}

void FakeHostUi::Reset() {
    std::lock_guard<std::mutex> guard(lock_);
    run_log_.clear();
    calls_.clear();
    property_texts_.clear();
    property_clears_ = 0;
}

std::string FakeHostUi::RunLog() {
    std::lock_guard<std::mutex> guard(lock_);
    return run_log_;
}

std::vector<SetTextCall> FakeHostUi::Calls() {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

int FakeHostUi::PropertyClears() {
    std::lock_guard<std::mutex> guard(lock_);
    return property_clears_;
}

void FakeHostUi::SetPropertyText(const std::string& name, const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    property_texts_.emplace_back(name, text);
}

}  // namespace runnertest
