// VardoDebug: the device workbench. It takes no arguments.
#include "app.h"

int main() {
    return vardodebug::RunVardoDebug();
}
