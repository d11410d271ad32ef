#pragma once
// What the probe test-case library records (see probe_case.cpp).
#include <string>

#include "vd/plugin.h"

struct ProbeState {
    int init_answer = 0;  // what Init answers
    int init_calls = 0;
    bool init_had_four_tables = false;
    const void* init_fifth_table = nullptr;
    int run_calls = 0;
    int stop_calls = 0;
    RunContext seen{};  // the run block as Run found it
    bool seen_start_address_null = false;
    std::string seen_rw_type;
    std::string seen_save_path;
    char send_text[64] = {0};  // when set, Run hands it to "default_text_tab"
};

typedef ProbeState* (*ProbeGetStateFn)();
