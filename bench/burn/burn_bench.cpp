// Burn benchmarks through the real stack (VardoCommand, tools, Mortise64, Tambour) to vardo-devsim
// in another process:
//   1. an image with a 1 GiB raw partition (a sparse file on disk): throughput and peak RSS;
//   2. a sparse partition expanding to 1 GiB, measured beside simg2img on the same file.
// Usage: burn_bench [SCRATCH_FOLDER]   (VD_PROGRAM_DIR names the program directory)
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "demo_firmware.h"
#include "devsim_fixture.h"
#include "firmware_tables_builder.h"
#include "platform/module.h"
#include "platform/process.h"
#include "sparse_image.h"
#include "vd/device_command.h"
#include "vd/image.h"
#include "vdimage/writer.h"

namespace {

// Builds a firmware image around one large partition, burns it through the command table to a
// simulated device, and prints how long that took. main makes the scratch folder current, loads
// the modules once into a Stack and lends it to the two benchmarks; the second runs only if the
// first succeeds. Each benchmark writes its partition file, packs it with make_image, starts a
// fresh device and times the burn. Failures come back as false or a negative time and end as exit
// code 1.
constexpr uint64_t kGiB = 1ull << 30;
constexpr uint64_t kMiB = 1ull << 20;
// Counted in 512-byte sectors, so 16 MiB. The download map and the MBR both take it from here and
// must agree on it.
constexpr uint32_t kStart = 32768;

// User plus system time of all threads of this process. The device is a separate process, so its
// work is not in the figure.
double cpu_s() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// The steady clock has no meaningful zero, so only differences between two calls are of use.
double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The kernel's high-water mark covers the whole life of the process, packing the image included,
// and never falls. atol skips the blanks and stops at the unit, so "VmHWM:   51200 kB" gives
// 51200. Without the file or the line the result is -1.
long peak_rss_kib() {
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0) kib = atol(line + 6);
    if (f) fclose(f);
    return kib;
}

// Returns false so that a caller can report and leave in one expression, as in "return fail(...)"
// or "Start(...) || fail(...)".
bool fail(const char* what) {
    fprintf(stderr, "burn_bench: %s\n", what);
    return false;
}

// An image with the boot items, one partition from `partition_file` and its tables.
bool make_image(const std::string& path, const std::string& partition_file, uint64_t partition_sectors) {
    const vd::firmware::DemoFirmware demo = vd::firmware::make_demo_firmware();
    vdimage::ImageWriter w;
    std::string error;
    // The second name, big_fex, is the one the partition's data is added under below; the two have
    // to match.
    const std::vector<vd::firmware::DownloadMapRow> rows = {
        {"big", "big_fex", "", kStart, partition_sectors, 0, 0}};
    const std::vector<vd::firmware::MbrRow> mbr = {{"big", "DISK", kStart, partition_sectors},
                                                   {"UDISK", "DISK", 0, 0}};
    // The chain stops at the first step that fails, so the error text belongs to that step and no
    // image is written from an incomplete set of items.
    const bool ok =
        w.AddFromFile("KJTOOLSB", "xxxxxxxxxxxxxxxx", vd_program_dir() + "/tools.so", &error) &&
        w.AddFromMemory("12345678", "UBOOT_0000000000", demo.uboot, &error) &&
        w.AddFromMemory("12345678", "1234567890BOOT_0", demo.boot0_nand, &error) &&
        w.AddFromMemory("12345678", "1234567890DLINFO", vd::firmware::build_download_map(rows), &error) &&
        w.AddFromMemory("12345678", "1234567890___MBR", vd::firmware::build_mbr(mbr), &error) &&
        w.AddFromFile("RFSFAT16", "big_fex", partition_file, &error) && w.Write(path, &error);
    if (!ok) fprintf(stderr, "burn_bench: %s\n", error.c_str());
    return ok;
}

// load() must succeed before burn() is called, because burn() works through the two tables it
// fills in.
struct Stack {
    void* module = nullptr;
    const DeviceCommandInterface* command = nullptr;
    const ImageInterface* image = nullptr;
    bool load() {
        module = vd_module_load("VardoCommand.dll");
        void* image_module = vd_module_load("Mortise64.dll");
        if (!module || !image_module) return fail(vd_module_error());
        command =
            reinterpret_cast<DeviceCommandGetInterfaceFn>(vd_module_symbol(module, "GetInterface"))(nullptr);
        image =
            reinterpret_cast<ImageGetInterfaceFn>(vd_module_symbol(image_module, "GetInterface"))(nullptr);
        // The command module gets the image table here, ahead of any session, since Burn is later
        // handed an image path to open.
        command->Init(nullptr, image);
        return true;
    }
    // Seconds the burn took, or a negative value on failure.
    double burn(const std::string& device, const std::string& image_path) {
        void* session = command->CreateSession(VD_SESSION_TYPE_EFES);
        if (command->Connect(session, device.c_str(), 0) != 0) return -1;
        // The clock starts after Connect, so the time is that of the Burn call alone.
        const double start = now_s();
        const int result = command->Burn(session, image, image_path.c_str(), 0, 0, 0);
        const double took = now_s() - start;
        command->DestroySession(session);
        if (result != 0) fprintf(stderr, "burn_bench: burn result %d\n", result);
        return result == 0 ? took : -1;
    }
};

// One FES device with 4 GiB of flash in a vardo-devsim process of its own.
bool start_fes_device(vd::test::DevsimProcess& sim) {
    vd::test::DevsimOptions options;
    // 4 GiB leaves room for the 2 GiB partition that starts 16 MiB in.
    options.mode = "fes";
    options.extra_args = {"--flash-size", "4G"};
    std::string error;
    return sim.Start(options, &error) || fail(error.c_str());
}

bool raw_partition_bench(Stack& stack, const std::string& scratch) {
    const std::string part = scratch + "/raw-1g.bin", image = scratch + "/raw-1g.img";
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // ftruncate gives the file its full length without writing data, so making it costs neither
    // time nor disk space.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(kGiB)) != 0) return fail("cannot make the partition file");
    close(fd);
    // The partition is declared twice as large as its data: 2 GiB / 512 = 4194304 sectors for 1
    // GiB of content.
    if (!make_image(image, part, 2 * kGiB / 512)) return false;
    unlink(part.c_str());
    vd::test::DevsimProcess sim;
    if (!start_fes_device(sim)) return false;
    // Read after packing, so the CPU figure covers connecting and burning but not the making of
    // the image.
    const double cpu_before = cpu_s();
    const double took = stack.burn(sim.DevicePath("dev0"), image);
    const double cpu = cpu_s() - cpu_before;
    sim.Stop();
    // Deleted before the result is checked, so a failed burn leaves no large image behind.
    unlink(image.c_str());
    if (took < 0) return false;
    // 1 GiB is 1024 MiB, so a burn of 2 s prints as 512 MiB/s.
    printf(
        "raw 1 GiB partition: %.2f s, %.0f MiB/s, host CPU %.2f s, peak RSS %.1f MiB (goals: >= 300 MiB/s, "
        "< 64 MiB)\n",
        took, 1024.0 / took, cpu, peak_rss_kib() / 1024.0);
    return true;
}

bool sparse_partition_bench(Stack& stack, const std::string& scratch) {
    // 1 GiB expanded: 512 RAW chunks of 1 MiB, each followed by 1 MiB of DONT_CARE.
    const std::string part = scratch + "/sparse-1g.simg", image = scratch + "/sparse-1g.img";
    {
        // The writer lives in its own block and is gone before make_image reads the file.
        vd::firmware::SparseImageWriter w(4096, part);
        const std::vector<uint8_t> data = vd::firmware::pattern(kMiB, 9);
        for (int i = 0; i < 512; ++i) {
            w.raw(data.data(), data.size());
            // Counted in blocks of the 4096 bytes given above: 256 * 4096 = 1 MiB. With the raw
            // chunk that is 2 MiB a turn, and 512 turns expand to 1 GiB.
            w.dont_care(256);
        }
        if (!w.finish()) return fail("cannot write the sparse image");
    }
    if (!make_image(image, part, 2 * kGiB / 512)) return false;
    vd::test::DevsimProcess sim;
    if (!start_fes_device(sim)) return false;
    const double burn_s = stack.burn(sim.DevicePath("dev0"), image);
    // Stopped first, so the device process does not compete with simg2img while that is timed.
    sim.Stop();
    // simg2img on the same file, into a file on the same disk.
    const std::string out = scratch + "/sparse-1g.raw";
    VdProcessOptions run;
    run.argv = {"simg2img", part, out};
    run.timeout_ms = 600000;
    const double start = now_s();
    const VdProcessResult r = vd_process_run(run);
    // Includes starting the simg2img process, while the burn time leaves out connecting.
    const double simg_s = now_s() - start;
    unlink(out.c_str());
    unlink(part.c_str());
    unlink(image.c_str());
    if (burn_s < 0 || !r.ok()) return fail("sparse burn or simg2img failed");
    // The burn rate counts the skipped blocks too, as it divides the expanded 1024 MiB by the
    // time. A ratio below 1 means the burn was the faster one.
    printf(
        "sparse image expanding to 1 GiB (512 MiB of data): burn %.2f s (%.0f MiB/s expanded), simg2img %.2f "
        "s, "
        "ratio burn/simg2img %.2f\n",
        burn_s, 1024.0 / burn_s, simg_s, burn_s / simg_s);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string scratch = argc > 1 ? argv[1] : "/tmp";
    char folder[] = "/tmp/vd-burn-bench-XXXXXX";
    // A folder named on the command line is used as it is and kept; otherwise a fresh one is made
    // and removed at the end.
    const std::string work = argc > 1 ? scratch : std::string(mkdtemp(folder));
    if (chdir(work.c_str()) != 0) return 1;  // "tool.scj" goes here
    Stack stack;
    if (!stack.load()) return 1;
    const bool ok = raw_partition_bench(stack, work) && sparse_partition_bench(stack, work);
    // rmdir removes only an empty folder, so this file has to go first.
    unlink((work + "/tool.scj").c_str());
    if (argc <= 1) rmdir(work.c_str());
    return ok ? 0 : 1;
}
