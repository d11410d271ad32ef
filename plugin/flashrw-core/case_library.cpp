#include "case_library.h"

#include <cstring>

namespace {

template <size_t N>
void Put(char (&field)[N], const char* text) {
    std::strncpy(field, text ? text : "", N - 1);
    field[N - 1] = '\0';
}

}  // namespace

int FillCaseInfo(PluginInfo* info, const CaseInfoTexts& texts) {
    if (info == nullptr) return -1;
    std::memset(info, 0, sizeof *info);
    Put(info->author, texts.author);
    Put(info->date, texts.date);
    Put(info->description, texts.description);
    Put(info->guid, texts.guid);
    Put(info->module, texts.module);
    Put(info->stage, texts.stage);
    info->stop_enable = 0;
    return 0;
}
