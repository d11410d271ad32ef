#pragma once
// LanguageInterface: the table of the language module ("Quoin", also serving as "Mullion"): texts
// by number from a language file.
//
// A language file is an INI file (UTF-8) with one section per language, named by its locale tag,
// and the texts by number:
//   [default]        ; used when no section matches the user's language
//   0=Function execute
//   [zh_CN]
//   0=功能执行
// The section is chosen from the user's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG: "zh_CN.UTF-8"
// tries [zh_CN], then [zh]), else [default]. Texts are handed out in the process code page.
#ifdef __cplusplus
extern "C" {
#endif

#define VD_LANGUAGE_GUID "0047670F-EA5B-46CD-83EF-202D7528D541"
#define VD_LANGUAGE_GUID_DOWNLOAD "0047670F-EA5B-46CD-83EF-202D7528D539"

typedef struct LanguageInterface {
    // Slot 0: loads the texts of the file at `path`, replacing the ones loaded before. Answers 1 when
    // a section for the user's language (or [default]) was loaded, 0 otherwise (texts unchanged).
    int (*LoadLanguageFile)(const char* path);
    // Slot 1: the text of `id` (callers pass 1 as `flag`); "" for an unknown id. The text stays valid
    // while the module is loaded, also after a later LoadLanguageFile.
    const char* (*GetLanguageString)(int id, int flag);
} LanguageInterface;

// The export "GetInterface" of the language module (its argument is ignored).
typedef const LanguageInterface* (*LanguageGetInterfaceFn)(const char* guid);

#ifdef __cplusplus
}
#endif
