#pragma once
// Loads a module of the program directory for a test and unloads it at the end.
#include <gtest/gtest.h>

#include <string>

#include "platform/module.h"

class ServiceModule {
  public:
    explicit ServiceModule(const std::string& name) : handle_(vd_module_load(name.c_str())) {}
    ~ServiceModule() { vd_module_unload(handle_); }
    ServiceModule(const ServiceModule&) = delete;
    ServiceModule& operator=(const ServiceModule&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    template <typename Fn>
    Fn symbol(const char* name) const {
        return reinterpret_cast<Fn>(vd_module_symbol(handle_, name));
    }

  private:
    void* handle_;
};
