#pragma once
// HostUiInterface: the 21-slot table of the workspace and view library "VardoResource". It owns the
// parts of the main window that plug-ins write into: workspaces with their work tabs, the resource
// pane with its resource tabs, the property pane and the run log. Its export GetInterface ignores
// its argument and returns the one static table; callers use the slots by position.
//
// Threads: slots 0-6 run on the caller's thread and belong to the UI thread (the callback lists have
// no lock). The marshalled slots (11, 12, 14, 15, 16, 17, 20) may be called from any thread: they
// send UM_RES_* synchronously to the main window, which hands the message back through slot 3
// (ForwardCustomMessage), so the work always runs on the UI thread. GetResText and FindLayout are
// carried to the UI thread the same way when called from another thread. A worker thread that holds
// something the UI thread waits for must not call a marshalled slot.
//
// Before InitViews (no main window yet) and for NULL arguments that name nothing, the marshalled
// slots answer -1 or NULL without sending. The main window passes every UM_RES_* message (20090 to
// 20098) and UM_BUSY_STATE to ForwardCustomMessage untouched. No C++ exception leaves a slot.
#include <stddef.h>
#include <stdint.h>

#include "platform/win_window.h"  // UINT, WPARAM, LPARAM, BOOL

#ifdef __cplusplus
namespace DuiLib {
class CControlUI;
class CContainerUI;
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib
typedef DuiLib::CControlUI VdUiControl;
typedef DuiLib::CContainerUI VdUiContainer;
typedef DuiLib::CPaintManagerUI VdUiPaintManager;
typedef DuiLib::TNotifyUI VdUiNotify;
extern "C" {
#else
typedef struct VdUiControl VdUiControl;
typedef struct VdUiContainer VdUiContainer;
typedef struct VdUiPaintManager VdUiPaintManager;
typedef struct VdUiNotify VdUiNotify;
#endif

// GUID text under which the module table of the main program lists the library ("VardoResource.dll").
#define VD_HOST_UI_GUID "A58245A1-74AC-4277-B7CA-45018F81020C"

// Class name answered by every container and tab of the library (compared ignoring case).
#define VD_RESOURCE_CLASS "VardoResource"

// Notification sent from a resource tab's page when the user picks that tab in the resource pane's
// chooser: wParam is the chosen tab's name (const char*), lParam 0. Sent once per resource tab for
// one pick, each time naming the picked tab.
#define VD_NOTIFY_RES_SELECT_CHANGED "resselectchanged"

// Resource types of FindRes and FindLayout.
enum {
    VD_RES_WORKSPACE = 4,  // a workspace: its work tabs are found inside it
    VD_RES_RESOURCE = 8,   // the resource pane "default_resource": a resource tab by name
    VD_RES_PROPERTY =
        16,             // the property pane "default_property": the pane (NULL/empty name) or a control in it
    VD_RES_RUNLOG = 64  // the run log "default_logview", whatever the name
};

// Messages the library sends to the main window (which must pass them, untouched, to
// ForwardCustomMessage). wParam: address of the record below (UM_RES_GET_PROPERTY_LAYOUT: the clear
// flag itself); lParam: address of the sender's intptr_t result word, preset to -1.
enum {
    UM_RES_APPEND_TAB = 20090,            // VdResAppendTabRecord
    UM_RES_ADD_WORKSPACE = 20091,         // VdResAddWorkspaceRecord
    UM_RES_FIND_RES = 20092,              // VdResFindRecord
    UM_RES_SET_TEXT = 20093,              // VdResSetTextRecord
    UM_RES_APPEND_RESOURCE_TAB = 20094,   // VdResAppendResourceTabRecord
    UM_RES_APPEND_PROPERTY_ITEM = 20095,  // VdResAppendPropertyItemRecord
    UM_RES_GET_PROPERTY_LAYOUT = 20096,   // wParam = clear flag
    // GetResText and FindLayout called off the UI thread travel the same way.
    UM_RES_GET_TEXT = 20097,     // VdResGetTextRecord
    UM_RES_FIND_LAYOUT = 20098,  // VdResFindRecord
    // Busy report of a plug-in, sent to the main window: wParam non-zero = busy, 0 = idle; lParam the
    // plug-in's name (not read here). The library disables the resource pane's "workspace_tab_option"
    // while busy; the message stays unhandled so that other callbacks see it too.
    UM_BUSY_STATE = 30000
};

// Argument records of the marshalled slots (they live on the sender's stack for the call).
typedef struct VdResAppendTabRecord {
    const char* workspace;  // workspace name, compared ignoring case
    const char* tab_type;   // "TextTab", "ExecuteTab", "HexTab", "ListTab", "ResTab"; NULL/"" = "TextTab"
    const char* tab_name;
    const char* shown_name;
    const char* skin;  // page skin file or NULL for the type's default
} VdResAppendTabRecord;

typedef struct VdResAddWorkspaceRecord {
    const char* name;
} VdResAddWorkspaceRecord;

typedef struct VdResFindRecord {
    int type;                // VD_RES_*; used only without a container
    VdUiControl* container;  // NULL: look up by type and name
    const char* name;
} VdResFindRecord;

// The text record: `data` is read within `length` bytes only (text targets also stop at a NUL).
typedef struct VdResSetTextRecord {
    VdUiControl* target;
    const void* data;
    int length;
    int append;
    int reserved;  // not read
} VdResSetTextRecord;

typedef struct VdResGetTextRecord {
    VdUiControl* target;
    char* destination;
    int size;
} VdResGetTextRecord;

typedef struct VdResAppendResourceTabRecord {
    int tab_type;  // passed on, not used: a resource tab is always a "ResTab"
    const char* name;
    const char* shown_name;
    const char* skin;
} VdResAppendResourceTabRecord;

typedef struct VdResAppendPropertyItemRecord {
    const char* value_name;  // name given to the item's "property_item_value" (NULL: unnamed)
    const char* label;       // text of "property_item_name" (NULL: empty)
    const char* value;       // text of "property_item_value" (NULL: empty)
    const char* skin;        // item skin or NULL/"" for "default_property_item.xml"
} VdResAppendPropertyItemRecord;

// ListTabRecord: the data of a "ListTab" (exact layout, little-endian): column count, header flag
// (1 = the cells are the column titles, any other value = one data row), then one 1024-byte
// NUL-terminated cell per column. Callers size it for the columns they use; a list tab reads at most
// VD_LIST_TAB_MAX_COLUMNS cells and never past the length handed to SetResText.
enum {
    VD_LIST_TAB_CELL_SIZE = 1024,
    VD_LIST_TAB_HEADER_SIZE = 8,
    VD_LIST_TAB_MAX_COLUMNS = 32,
    VD_LIST_TAB_RECORD_SIZE = 8 + 32 * 1024  // 32776: what the test-case runner hands every time
};
typedef struct ListTabRecord {
    int32_t columns;  // number of cells that follow (at least 1)
    int32_t header;   // 1 = column titles
    char cells[VD_LIST_TAB_MAX_COLUMNS][VD_LIST_TAB_CELL_SIZE];
} ListTabRecord;
#ifdef __cplusplus
static_assert(sizeof(ListTabRecord) == VD_LIST_TAB_RECORD_SIZE, "ListTabRecord layout");
static_assert(offsetof(ListTabRecord, header) == 4 && offsetof(ListTabRecord, cells) == 8,
              "ListTabRecord layout");
#else
_Static_assert(sizeof(ListTabRecord) == VD_LIST_TAB_RECORD_SIZE, "ListTabRecord layout");
#endif

// Callbacks; their results are ignored. `user` is the value given at registration.
typedef int (*NotifyCallback)(VdUiNotify* notification, void* user);
typedef int (*MessageCallback)(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled, void* user);
typedef MessageCallback CustomMessageCallback;

// Kinds of CallbackEntry.
enum { VD_CALLBACK_NOTIFY = 1, VD_CALLBACK_MESSAGE = 2, VD_CALLBACK_CUSTOM_MESSAGE = 4 };

typedef struct HostUiInterface {
    // Slot 0: once, on the UI thread, with the main window's paint manager: makes the workspace
    // "default_workspace" with the hex tab "default_hex_tab" ("Device Data"), the resource pane
    // "default_resource", the property pane "default_property" and the run log "default_logview",
    // and registers the library's own custom-message handler first. 0; -1 for NULL. Once per
    // process: a second call with the same manager answers 0 and makes nothing, with another -1.
    int (*InitViews)(VdUiPaintManager* paint_manager);
    // Slots 1-3: relay to every registered callback of the kind, in registration order, each with
    // its user value; results ignored, nothing stops the walk; entries added during a walk are
    // reached in it. Always 0. Slot 3 also runs the library's handler for UM_RES_* and UM_BUSY_STATE.
    int (*ForwardNotify)(VdUiNotify* notification);
    int (*ForwardMessage)(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);
    int (*ForwardCustomMessage)(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);
    // Slots 4-6: append a callback (duplicates allowed, never removed). 0.
    int (*RegisterNotifyCallback)(NotifyCallback callback, void* user);
    int (*RegisterMessageCallback)(MessageCallback callback, void* user);
    int (*RegisterCustomMessageCallback)(CustomMessageCallback callback, void* user);
    // Slots 7-10: not supported; -2.
    int (*ReservedSlot7)(void);
    int (*ReservedSlot8)(void);
    int (*ReservedSlot9)(void);
    int (*ReservedSlot10)(void);
    // Slot 11: appends a work tab to the named workspace (ignoring case) and brings it to the front.
    // Index of the tab in its workspace, or -1 (no such workspace, unknown type, unbuildable skin).
    int (*AppendTab)(const char* workspace, const char* tab_type, const char* tab_name,
                     const char* shown_name, const char* skin);
    // Slot 12: a new workspace of that name; its index, or -1.
    int (*AddWorkspace)(const char* name);
    // Slot 13: the paint manager given to InitViews (NULL before).
    VdUiPaintManager* (*GetPaintManager)(void);
    // Slot 14: with a container: the library's container or tab answers its item of that name, an
    // ordinary control the control of that name inside it. Without one: lookup by VD_RES_* type and
    // name. NULL when nothing is found.
    VdUiControl* (*FindRes)(int type, VdUiControl* container, const char* name);
    // Slot 15: hands `length` bytes of `data` to the target; with append the target's old text is
    // followed by them. Text tabs, the run log and ordinary controls take text (up to a NUL within
    // the length); "HexTab" raw bytes (the dump is always replaced); "ListTab" one ListTabRecord
    // (without append its rows and titles are cleared first). A work tab comes to the front. -2 when
    // done; -1 for a NULL target, NULL data with a non-zero length, or a negative length.
    int (*SetResText)(VdUiControl* target, const void* data, int length, int append, int reserved);
    // Slot 16: a resource tab in the resource pane (tab type not used); its index, or -1.
    int (*AppendRousorceTab)(int tab_type, const char* name, const char* shown_name, const char* skin);
    // Slot 17: the layout of "default_property", emptied first when clear is non-zero; NULL if none.
    VdUiContainer* (*GetPropertyLayout)(int clear);
    // Slot 18: as FindRes, but a container or tab of the library found answers its page (layout).
    VdUiControl* (*FindLayout)(int type, VdUiControl* container, const char* name);
    // Slot 19: copies the target's text, NUL-terminated and cut to fit, into destination (size bytes,
    // size >= 1) and answers the length of the whole text; -1 for a NULL target or destination or a
    // size below 1.
    int (*GetResText)(VdUiControl* target, char* destination, int size);
    // Slot 20: a row of the property pane built from skin (NULL/"" = "default_property_item.xml"):
    // its "property_item_value" is named value_name and shows value, its "property_item_name" shows
    // label. Index counted from the start of the process, or -1.
    int (*AppendPropertyItem)(const char* value_name, const char* label, const char* value, const char* skin);
} HostUiInterface;

typedef const HostUiInterface* (*HostUiGetInterfaceFn)(const void* unused);

#ifdef __cplusplus
}
#endif
