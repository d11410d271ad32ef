// vardo-devsim: serves simulated FEL/FES devices in a simulator folder until SIGTERM or SIGINT,
// then removes its sockets and exits 0.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/programs.h"
#include "sim/server.h"
#include "sim/sim_dir.h"

namespace {

const char kUsage[] =
    "usage: vardo-devsim [options]\n"
    "  --dir DIR              simulator folder (default: $VD_SIM_DIR, else a private per-user folder)\n"
    "  --name NAME            a device to serve (repeat for several; default dev0)\n"
    "  --mode fel|fes         mode at start (default fel)\n"
    "  --hardware-id N        chip identifier of the verify answer\n"
    "  --flash-size SIZE      flash size in bytes, with K, M or G (default 8G)\n"
    "  --storage-type N       answer of the storage query (default 1)\n"
    "  --secure-type N        answer of the secure query (default 0)\n"
    "  --uboot-blk N          answer of the u-boot block verify (default 0)\n"
    "  --verify-pending N     'not finished' answers before each check answer (default 0)\n"
    "  --reenumerate-ms N     time off the bus when returning to FEL (default 100)\n"
    "  --fault FAULT          KIND[,at=N][,phase=P][,count=N], applied to every device\n"
    "Prints 'ready DIR' once every socket exists.\n";

bool Number(const char* text, uint64_t* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtoull(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

bool Size(const char* text, uint64_t* bytes) {
    std::string s(text);
    uint64_t scale = 1;
    if (!s.empty()) {
        char unit = s.back();
        if (unit == 'K' || unit == 'k') scale = 1ull << 10;
        if (unit == 'M' || unit == 'm') scale = 1ull << 20;
        if (unit == 'G' || unit == 'g') scale = 1ull << 30;
        if (scale != 1) s.pop_back();
    }
    uint64_t value = 0;
    if (!Number(s.c_str(), &value) || value == 0 || value > (1ull << 50) / scale) return false;
    *bytes = value * scale;
    return true;
}

bool ParseFault(const std::string& text, vd::sim::Fault* fault) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    if (!vd::sim::ParseFaultKind(parts[0], &fault->kind)) return false;
    for (size_t i = 1; i < parts.size(); ++i) {
        size_t eq = parts[i].find('=');
        if (eq == std::string::npos) return false;
        std::string key = parts[i].substr(0, eq), value = parts[i].substr(eq + 1);
        uint64_t n = 0;
        if (key == "phase") {
            if (!vd::sim::ParsePhase(value, &fault->phase)) return false;
        } else if ((key == "at" || key == "count") && Number(value.c_str(), &n) && n <= 0xFFFFFFFFu) {
            (key == "at" ? fault->at : fault->count) = static_cast<uint32_t>(n);
        } else {
            return false;
        }
    }
    return true;
}

struct Options {
    std::string dir;
    std::vector<std::string> names;
    vd::sim::DeviceConfig config;
    std::vector<vd::sim::Fault> faults;
};

// Returns 0 to run, 1 after printing usage for --help, 2 for bad options.
int ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 1;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "vardo-devsim: %s needs a value\n%s", arg.c_str(), kUsage);
            return 2;
        }
        const char* value = argv[++i];
        uint64_t n = 0;
        bool ok = true;
        auto& c = options->config;
        if (arg == "--dir")
            options->dir = value;
        else if (arg == "--name")
            options->names.push_back(value);
        else if (arg == "--mode") {
            ok = std::strcmp(value, "fel") == 0 || std::strcmp(value, "fes") == 0;
            c.mode = std::strcmp(value, "fes") == 0 ? VD_DEVICE_MODE_FES : VD_DEVICE_MODE_FEL;
        } else if (arg == "--flash-size") {
            ok = Size(value, &n) && n % VD_FLASH_SECTOR_SIZE == 0;
            c.flash_sectors = n / VD_FLASH_SECTOR_SIZE;
        } else if (arg == "--fault") {
            vd::sim::Fault fault;
            ok = ParseFault(value, &fault);
            options->faults.push_back(fault);
        } else if (Number(value, &n) && n <= 0xFFFFFFFFu) {
            auto v = static_cast<uint32_t>(n);
            if (arg == "--hardware-id")
                c.hardware_id = v;
            else if (arg == "--storage-type")
                c.storage_type = v;
            else if (arg == "--secure-type")
                c.secure_type = v;
            else if (arg == "--uboot-blk")
                c.uboot_blk = v;
            else if (arg == "--verify-pending")
                c.verify_pending = v;
            else if (arg == "--reenumerate-ms")
                c.reenumerate_ms = v;
            else
                ok = false;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "vardo-devsim: bad option %s %s\n%s", arg.c_str(), value, kUsage);
            return 2;
        }
    }
    if (options->names.empty()) options->names.push_back("dev0");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (int rc = ParseOptions(argc, argv, &options)) return rc == 1 ? 0 : 2;

    // Block the stop signals before any thread starts, then wait for them on this thread.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    std::string dir = options.dir;
    if (dir.empty())
        dir = vd::sim::EnsureSimDir(&error);
    else if (!vd::sim::EnsureDir(dir, false, &error))
        dir.clear();
    if (dir.empty()) {
        std::fprintf(stderr, "vardo-devsim: %s\n", error.c_str());
        return 1;
    }

    std::vector<std::shared_ptr<vd::sim::Device>> devices;
    vd::sim::Server server(dir);
    for (const auto& name : options.names) {
        vd::sim::DeviceConfig config = options.config;
        config.name = name;
        auto device = std::make_shared<vd::sim::Device>(config);
        for (const auto& fault : options.faults) device->InjectFault(fault);
        if (!server.AddDevice(device, &error)) {
            std::fprintf(stderr, "vardo-devsim: %s\n", error.c_str());
            return 2;
        }
        devices.push_back(device);
    }
    if (!server.Start(&error)) {
        std::fprintf(stderr, "vardo-devsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("ready %s\n", dir.c_str());
    std::fflush(stdout);

    int signal_number = 0;
    sigwait(&stop, &signal_number);
    server.Stop();
    return 0;
}
