// A deep plan laid out for the processes of one machine to share: its large arrays (the orbits'
// doubles and the tables of skips) in one block that all of them map, and its other parts, a few
// kilobytes, as bytes to send. One process makes the plan; the others use it as it is, bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/deep/deep_plan.h"

namespace quorrals {

// Bytes of the block the plan's arrays take.
std::size_t DeepPlanArrayBytes(const DeepPlan& plan);

// Copies the plan's arrays into `block` (DeepPlanArrayBytes bytes, aligned to 64) and points the
// plan at them there, letting go of its own.
void MoveDeepPlanArrays(DeepPlan& plan, std::uint8_t* block);

// Everything of the plan but its arrays.
std::vector<std::uint8_t> DeepPlanHeader(const DeepPlan& plan);

// The plan of that header, pointing into the block that MoveDeepPlanArrays filled; false when the
// header is not one.
bool DeepPlanFromShared(const std::vector<std::uint8_t>& header, const std::uint8_t* block, DeepPlan& plan);

}  // namespace quorrals
