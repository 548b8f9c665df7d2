// The GDI objects and OpenGL textures the process holds, counted in ways that work under Wine,
// where GetGuiResources answers 0.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace quorrals {

// Live GDI objects of this process by their type byte in the handle table the system shares
// with the process (reached through its PEB); empty when there is no such table.
std::map<int, int> CountGdiObjects();

// The handles of the live GDI objects of this process, and what one of them is: its type and,
// for a bitmap, its size ("bitmap 32 x 32, 1 bit").
std::vector<void*> GdiHandles();
std::string DescribeGdiObject(void* handle);

// "bitmap +2, DC +2" for the types whose counts differ, empty when none does.
std::string GdiDifference(const std::map<int, int>& before, const std::map<int, int>& after);

// Texture objects alive in the current OpenGL context among the names 1 to highestName; -1 when
// no context is current. Names a context hands out are small, so probing them all is cheap.
int CountLiveTextures(unsigned highestName);

}  // namespace quorrals
