// The fixed views the benchmarks measure, each with the picture size it is measured at.
#pragma once

#include <span>

#include "engine/settings.h"

namespace quorrals {

struct BenchView {
    const char* name;
    ExplorerSettings settings;
};

// default, deep, julia, inside and peer, in this order.
std::span<const BenchView> BenchViews();

// The view the renderer's threads are measured on.
const BenchView& ThreadsView();

}  // namespace quorrals
