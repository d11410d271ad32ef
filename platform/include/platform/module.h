#pragma once
// Run-time modules: ELF shared objects loaded with RTLD_NOW | RTLD_LOCAL.
//
// A module name "X.dll" asks for "X.so"; a name without extension gets ".so"; any other extension
// ("tool.scj") is kept. A bare name is looked up in the program directory only; a name with a folder
// ('/' or '\\', both separate) in that folder, relative names from the current folder. The file's base
// name is matched without regard to ASCII case when no exact match exists.
#include <string>

// Loads a module; returns its handle or NULL (vd_module_error tells why).
void* vd_module_load(const char* name);
// The address of an exported symbol, or NULL.
void* vd_module_symbol(void* module, const char* symbol);
// Unloads a module handle from vd_module_load; NULL is ignored.
void vd_module_unload(void* module);
// The last failure of vd_module_load/vd_module_symbol on this thread ("" when none).
const char* vd_module_error();
// The file path vd_module_load would open for `name` ("" when no such file exists).
std::string vd_module_resolve(const char* name);

// The program directory, without a trailing '/': the folder set by vd_set_program_dir, else the
// VD_PROGRAM_DIR environment variable, else the folder of /proc/self/exe.
std::string vd_program_dir();
// Overrides the program directory (tests); NULL or "" returns to the default.
void vd_set_program_dir(const char* dir);

// The folder (without trailing '/') of the module that holds `address`, or "" when unknown.
std::string vd_module_dir_of(const void* address);

// The folder of the module this is compiled into (each module gets its own copy of the marker).
static inline std::string vd_this_module_dir() {
    static const char marker = 0;
    return vd_module_dir_of(&marker);
}
