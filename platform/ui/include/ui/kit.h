#pragma once
// The skin kit: a retained tree of controls built from skin XML, laid out and painted by the kit,
// reporting named notifications. Include this one header to use it.
#include "ui/base.h"
#include "ui/builder.h"
#include "ui/containers.h"
#include "ui/control.h"
#include "ui/controls.h"
#include "ui/list.h"
#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/window.h"
