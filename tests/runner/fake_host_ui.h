#pragma once
// A HostUiInterface that records what the runner's store and run hand to the views, for tests that
// run without a window. Controls are named tokens: "workspace:<name>", "<container>/<name>",
// "property:<name>", "runlog".
#include <mutex>
#include <string>
#include <vector>

#include "vd/host_ui.h"

namespace runnertest {

struct SetTextCall {
    std::string target;
    std::string data;  // exactly `length` bytes
    int length;
    int append;
};

class FakeHostUi {
  public:
    static FakeHostUi& Get();
    const HostUiInterface* Table() const { return &table_; }
    void Reset();
    std::string RunLog();
    std::vector<SetTextCall> Calls();
    int PropertyClears();
    // The text GetResText answers for a property control.
    void SetPropertyText(const std::string& name, const std::string& text);
    // The token FindRes answers for a name, as the runner would get it.
    VdUiControl* Token(const std::string& name);

  private:
    FakeHostUi();
    friend struct FakeSlots;
    HostUiInterface table_{};
    std::mutex lock_;  // protects everything below
    std::vector<std::string*> tokens_;
    std::string run_log_;
    std::vector<SetTextCall> calls_;
    std::vector<std::pair<std::string, std::string>> property_texts_;
    int property_clears_ = 0;
};

}  // namespace runnertest
