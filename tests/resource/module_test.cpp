// The VardoResource module as the main program loads it: its table, what the slots answer before
// the views exist, and InitViews on a paint manager that has no window to send to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/module.h"
#include "ui/kit.h"
#include "vd/host_ui.h"

using namespace DuiLib;

namespace {

const HostUiInterface* LoadTable() {
    static const HostUiInterface* table = [] {
        void* module = vd_module_load("VardoResource.dll");
        EXPECT_NE(module, nullptr) << vd_module_error();
        auto get = reinterpret_cast<HostUiGetInterfaceFn>(vd_module_symbol(module, "GetInterface"));
        EXPECT_NE(get, nullptr);
        return get ? get(nullptr) : nullptr;
    }();
    return table;
}

int CountNotify(TNotifyUI*, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}

// One test, in order: the module's state lives as long as the process.
TEST(ResourceModule, SlotsBeforeAndAfterInitViewsOnAWindowlessManager) {
    const HostUiInterface* ui = LoadTable();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui, LoadTable());
    auto* slots = reinterpret_cast<void* const*>(ui);
    for (int i = 0; i < 21; ++i) EXPECT_NE(slots[i], nullptr) << i;
    for (auto slot : {ui->ReservedSlot7, ui->ReservedSlot8, ui->ReservedSlot9, ui->ReservedSlot10})
        EXPECT_EQ(slot(), -2);

    // Before InitViews: no window to send to, nothing to find; registration and relay work.
    CLabelUI label;
    label.SetText("plain");
    char text[16];
    EXPECT_EQ(ui->GetPaintManager(), nullptr);
    EXPECT_EQ(ui->AppendTab("default_workspace", "TextTab", "t", "T", nullptr), -1);
    EXPECT_EQ(ui->AddWorkspace("w"), -1);
    EXPECT_EQ(ui->FindRes(4, nullptr, "default_workspace"), nullptr);
    EXPECT_EQ(ui->SetResText(&label, "x", 1, 0, 0), -1);
    EXPECT_EQ(label.GetText(), "plain");
    EXPECT_EQ(ui->AppendRousorceTab(0, "r", "R", nullptr), -1);
    EXPECT_EQ(ui->GetPropertyLayout(1), nullptr);
    EXPECT_EQ(ui->AppendPropertyItem("v", "L", "1", nullptr), -1);
    EXPECT_EQ(ui->FindLayout(4, nullptr, "default_workspace"), nullptr);
    EXPECT_EQ(ui->GetResText(&label, text, sizeof text), 5);
    EXPECT_STREQ(text, "plain");
    int seen = 0;
    EXPECT_EQ(ui->RegisterNotifyCallback(CountNotify, &seen), 0);
    TNotifyUI n;
    EXPECT_EQ(ui->ForwardNotify(&n), 0);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(ui->ForwardMessage(1, 0, 0, nullptr), 0);  // a NULL flag is tolerated
    EXPECT_EQ(ui->ForwardCustomMessage(1, 0, 0, nullptr), 0);

    // InitViews on a manager without a window: the defaults exist and are found on this (the UI)
    // thread, but the marshalled slots have no window to go to.
    EXPECT_EQ(ui->InitViews(nullptr), -1);
    viewtest::HeadlessViews tree;
    EXPECT_EQ(ui->InitViews(&tree.pm), 0);
    EXPECT_EQ(ui->InitViews(&tree.pm), 0);  // again: nothing more is made
    CPaintManagerUI other;
    EXPECT_EQ(ui->InitViews(&other), -1);
    EXPECT_EQ(ui->GetPaintManager(), &tree.pm);
    CControlUI* workspace = ui->FindLayout(4, nullptr, "default_workspace");
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->GetParent(), tree.pm.FindControl("workspaces_frame"));
    auto* frame = dynamic_cast<CContainerUI*>(tree.pm.FindControl("workspaces_frame"));
    EXPECT_EQ(frame->GetCount(), 1);
    EXPECT_EQ(ui->FindLayout(64, nullptr, nullptr), tree.pm.FindControl("SimpleLogView"));
    EXPECT_EQ(ui->FindLayout(16, nullptr, ""), tree.pm.FindControl("property_root"));
    EXPECT_EQ(ui->FindRes(4, nullptr, "default_workspace"), nullptr);  // marshalled: no window
    EXPECT_EQ(ui->AddWorkspace("w"), -1);
}

}  // namespace
