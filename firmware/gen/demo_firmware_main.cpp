// Writes the items of the demonstration firmware into a folder, with the manifest for vdimg.
//   vd-demo-firmware FOLDER TOOLS_LIBRARY
#include <stdio.h>
#include <sys/stat.h>

#include "demo_firmware.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: vd-demo-firmware FOLDER TOOLS_LIBRARY\n");
        return 2;
    }
    mkdir(argv[1], 0755);
    std::string error;
    if (!vd::firmware::write_demo_items(vd::firmware::make_demo_firmware(), argv[1], argv[2], &error)) {
        fprintf(stderr, "vd-demo-firmware: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
