#pragma once
// The probe plug-in the main-window tests load through the plug-in manager: it adds its resource
// tab, records the device events and busy reports it sees, and on request calls every marshalled
// slot of the view library from a worker thread.
#include <atomic>
#include <string>
#include <vector>

struct ProbeMarshalResults {
    int add_workspace = -100;
    int append_tab = -100;
    void* find_workspace = nullptr;
    void* find_tab = nullptr;
    int set_text = -100;
    int append_resource_tab = -100;
    void* property_layout = nullptr;
    int append_property_item = -100;
    void* find_property_value = nullptr;
    int get_text = -100;
    std::string text;
    void* find_layout = nullptr;
    bool worker_thread = false;  // the calls ran on a thread other than the UI thread
};

struct ProbeBusyReport {
    unsigned long busy;
    std::string name;
    bool connect_enabled;  // the main window's connect button when the report reached the probe
};

struct ProbeState {
    int init_calls = 0;
    int resource_tab_index = -100;
    std::vector<int> events;  // device events, in order
    std::vector<std::string> event_names;
    std::vector<unsigned> event_hardware_ids;
    std::vector<ProbeBusyReport> busy_reports;
    std::atomic<bool> marshal_done{false};
    ProbeMarshalResults marshal;
};

// Exports of the probe module.
typedef ProbeState* (*ProbeStateFn)();
typedef void (*ProbeStartMarshalFn)();
