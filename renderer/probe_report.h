// What the configuration window shows for the mouse at one client pixel, as ten labelled lines.
#pragma once

#include <cstdint>
#include <string>

#include "engine/settings.h"

namespace quorrals {

std::string ProbeReport(const ExplorerSettings& settings, std::uint16_t mx, std::uint16_t my);

}  // namespace quorrals
