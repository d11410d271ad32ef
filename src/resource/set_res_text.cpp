// The SetResText worker: hands data to a tab, a container or an ordinary control.
#include "set_res_text.h"

#include <cstring>
#include <string>
#include <vector>

#include "containers.h"
#include "ui_find.h"

namespace vd::resource {

using namespace DuiLib;

int SetResTextWorker(CControlUI* target, const void* data, int length, int append) {
    if (!target || length < 0 || (!data && length > 0)) return -1;
    target->RemoveAllCustomAttribute();
    target->AddCustomAttribute("Data_Len", std::to_string(length).c_str());
    target->AddCustomAttribute("Data_Append", append ? "1" : "0");
    // The data is read within `length` bytes only: a copy with two zero bytes behind it, so a text
    // ends there even when the caller's buffer has no NUL in it.
    std::string old = append ? std::string(target->GetText()) : std::string();
    std::vector<char> buffer(old.size() + static_cast<size_t>(length) + 2, '\0');
    memcpy(buffer.data(), old.data(), old.size());
    if (length > 0) memcpy(buffer.data() + old.size(), data, static_cast<size_t>(length));
    target->SetText(buffer.data());
    if (CResourceBase* own = AsResource(target)) own->Refresh();
    return -2;
}

}  // namespace vd::resource
