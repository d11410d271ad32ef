#pragma once
// Init of the command library: finds the log module and, when not given, the transport and the image
// decoder, and stores the tables.
#include <vd/image.h>
#include <vd/transport.h>

namespace vd::command {

int initLibrary(const FexTransportInterface* transport, const ImageInterface* image);

}  // namespace vd::command
