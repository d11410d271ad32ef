#pragma once
// Reading back what the runner's results left in the views of a main window, and putting bytes on
// and reading them off the simulated device's flash: shared by the end-to-end tests of the runner
// page on the test host window and in the real main window.
#include <stdint.h>

#include <string>
#include <vector>

#include "devsim_fixture.h"
#include "ui/kit.h"
#include "vd/host_ui.h"

namespace runnertest {

// The bytes shown in the hex tab "default_hex_tab" of "default_workspace", read from its rows.
std::vector<uint8_t> HexTabBytes(const HostUiInterface* ui, DuiLib::CPaintManagerUI* pm);
// The rows (each row's cells) of the list tab `tab` of "default_workspace"; its column titles go
// to `titles` when given.
std::vector<std::vector<std::string>> ListTabRows(const HostUiInterface* ui, DuiLib::CPaintManagerUI* pm,
                                                  const char* tab, std::vector<std::string>* titles);

// Bytes that differ from sector to sector.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed);
// The simulated device's flash at a byte offset (empty, with a test failure, when refused).
std::vector<uint8_t> ReadDeviceFlash(const vd::test::DevsimProcess& devsim, uint64_t offset, uint32_t length,
                                     const std::string& device = "dev0");
// Writes bytes into the simulated device's flash at a byte offset, in pieces the control socket takes.
void WriteDeviceFlash(const vd::test::DevsimProcess& devsim, uint64_t offset,
                      const std::vector<uint8_t>& bytes, const std::string& device = "dev0");

}  // namespace runnertest
