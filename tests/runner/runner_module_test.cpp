// The runner as the program loads it: the module from its own folder of the plug-in folder, through
// the plug-in manager, on a host window with the real view library.
#include <stdlib.h>

#include "host_window.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "store_fixture.h"
#include "vd/plugin_manager.h"

namespace runnertest {
namespace {

using namespace DuiLib;

TEST(RunnerModule, ThePluginManagerLoadsTheRunnerWithItsOwnTexts) {
    setenv("LANGUAGE", "en", 1);
    HostWindow& host = HostWindow::Get();
    ASSERT_NE(host.Ui(), nullptr);
    void* manager = vd_module_load("VardoPluginManager.dll");
    ASSERT_NE(manager, nullptr) << vd_module_error();
    auto get = reinterpret_cast<PluginManagerGetInterfaceFn>(vd_module_symbol(manager, "GetInterface"));
    ASSERT_NE(get, nullptr);
    HostInterfaceBlock block{host.Ui(), host.Command(), host.Binder(), host.Image(), nullptr};
    EXPECT_GE(get(nullptr)->InitPluginManager(&block), 1);

    VdUiControl* page = host.Ui()->FindRes(VD_RES_RESOURCE, nullptr, "FuncExecute");
    EXPECT_NE(page, nullptr) << "the page's resource tab";
    VdUiControl* workspace = host.Ui()->FindRes(VD_RES_WORKSPACE, nullptr, "default_workspace");
    EXPECT_NE(host.Ui()->FindRes(VD_RES_WORKSPACE, workspace, "FuncExecute"), nullptr) << "the list tab";
    auto* list = dynamic_cast<CListUI*>(host.Pm()->FindControl("ListDemo1"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3) << "the cases of the store's table";
    std::string lang = host.RealProgramDir() + "/plugins/VardoFuncExecute/lang.ini";
    char run_text[256] = {0};
    vd_ini_get_string("default", "8", "", run_text, sizeof run_text, lang.c_str());
    ASSERT_NE(run_text[0], 0);
    EXPECT_EQ(std::string(host.Pm()->FindControl("listbtn_run_now")->GetText()), run_text)
        << "the texts come from the language file beside the module";
}

TEST(RunnerModule, ItsTableHasInitAndRunOnly) {
    HostWindow::Get();
    void* module = vd_module_load(
        (HostWindow::Get().ProgramDir() + "/plugins/VardoFuncExecute/VardoFuncExecute.so").c_str());
    ASSERT_NE(module, nullptr) << vd_module_error();
    auto get = reinterpret_cast<PluginGetInterfaceFn>(vd_module_symbol(module, "GetInterface"));
    ASSERT_NE(get, nullptr);
    const PluginInterface* table = get(nullptr);
    EXPECT_EQ(table, get(reinterpret_cast<const void*>(123)));
    EXPECT_NE(table->Init, nullptr);
    ASSERT_NE(table->Run, nullptr);
    EXPECT_EQ(table->Stop, nullptr);
    EXPECT_EQ(table->GetInfo, nullptr);
    EXPECT_EQ(table->Run(nullptr, nullptr), 0);
    vd_module_unload(module);
}

}  // namespace
}  // namespace runnertest
