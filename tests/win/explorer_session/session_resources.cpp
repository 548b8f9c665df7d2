/*
 * Finds leaked GDI objects and textures by looking at the handles themselves. GdiHandleTable
 * locates the table through the PEB, ForEachOwnGdiEntry filters its entries, and the counting and
 * listing functions are thin visitors on top of that. A caller takes CountGdiObjects before and
 * after some work and passes both maps to GdiDifference for a readable result.
 */
#include "tests/win/explorer_session/session_resources.h"

#include <windows.h>
#include <GL/gl.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>

namespace quorrals {

namespace {

// One entry of the shared GDI handle table; the same 24 bytes on 64-bit Windows and Wine.
struct GdiHandleEntry {
    std::uint64_t object;
    std::uint32_t owner;  // process id in the low 16 bits, 0 where the table is the process's own
    std::uint16_t unique;
    std::uint8_t type;    // 0 for a free entry
    std::uint8_t flags;
    std::uint64_t user;
};
// The table is indexed as an array of this struct, so any other size would make table[i] read
// across entries.
static_assert(sizeof(GdiHandleEntry) == 24);

// One entry for each value of a handle's low 16 bits.
constexpr std::size_t kGdiHandleCount = 0x10000;
constexpr std::size_t kPebGdiSharedHandleTable = 0xF8;  // offset in the 64-bit PEB

const GdiHandleEntry* GdiHandleTable() {
    PROCESS_BASIC_INFORMATION basic = {};
    if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic,
                                  nullptr) != 0) {
        return nullptr;
    }
    const auto* peb = reinterpret_cast<const char*>(basic.PebBaseAddress);
    // The PEB field holds a pointer to the table, so it is the pointer stored at that offset that
    // is returned, not the offset's own address.
    return *reinterpret_cast<const GdiHandleEntry* const*>(peb + kPebGdiSharedHandleTable);
}

const char* GdiTypeName(int type) {
    switch (type) {
        case 0x01: return "DC";
        case 0x04: return "region";
        case 0x05: return "surface";
        case 0x08: return "palette";
        case 0x09: return "bitmap";
        case 0x0a: return "font";
        case 0x10: return "brush";
        case 0x30: return "pen";
        default: return nullptr;
    }
}

// Visits every used entry that belongs to this process (or to no other one).
template <typename Visit>
void ForEachOwnGdiEntry(Visit visit) {
    const GdiHandleEntry* table = GdiHandleTable();
    if (table == nullptr) return;
    // The owner field keeps 16 bits of the process id, so ours is cut down the same way: 70000 is
    // compared as 4464.
    const std::uint32_t process = GetCurrentProcessId() & 0xFFFFu;
    for (std::size_t i = 0; i < kGdiHandleCount; ++i) {
        const GdiHandleEntry& entry = table[i];
        const std::uint32_t owner = entry.owner & 0xFFFFu;
        if (entry.type != 0 && (owner == 0 || owner == process)) visit(i, entry);
    }
}

}  // namespace

std::map<int, int> CountGdiObjects() {
    std::map<int, int> counts;
    ForEachOwnGdiEntry([&](std::size_t, const GdiHandleEntry& entry) { ++counts[entry.type]; });
    return counts;
}

std::vector<void*> GdiHandles() {
    std::vector<void*> handles;
    ForEachOwnGdiEntry([&](std::size_t i, const GdiHandleEntry& entry) {
        // A handle is the entry's index with its reuse count and type above it.
        handles.push_back(reinterpret_cast<void*>(i | (std::uintptr_t{entry.unique} << 16)));
    });
    return handles;
}

std::string DescribeGdiObject(void* handle) {
    // GetObjectType answers 0 for a handle that is no longer valid, which is then described as
    // "object type 0".
    const DWORD type = GetObjectType(handle);
    char text[96] = {};
    if (type == OBJ_BITMAP) {
        BITMAP bitmap = {};
        GetObjectA(handle, sizeof bitmap, &bitmap);
        std::snprintf(text, sizeof text, "bitmap %ld x %ld, %u bit", bitmap.bmWidth, bitmap.bmHeight,
                      static_cast<unsigned>(bitmap.bmBitsPixel));
    } else {
        std::snprintf(text, sizeof text, "object type %lu", static_cast<unsigned long>(type));
    }
    return text;
}

std::string GdiDifference(const std::map<int, int>& before, const std::map<int, int>& after) {
    std::map<int, int> change;
    // Adding one map and subtracting the other also covers types found in only one of them. Before
    // {9: 3} and after {1: 2, 9: 5} gives "DC +2, bitmap +2", in order of type number.
    for (const auto& [type, count] : after) change[type] += count;
    for (const auto& [type, count] : before) change[type] -= count;
    std::string text;
    for (const auto& [type, difference] : change) {
        if (difference == 0) continue;
        if (!text.empty()) text += ", ";
        const char* name = GdiTypeName(type);
        text += name != nullptr ? name : "type " + std::to_string(type);
        // A negative number brings its own minus sign, so only a gain needs the plus.
        text += (difference > 0 ? " +" : " ") + std::to_string(difference);
    }
    return text;
}

int CountLiveTextures(unsigned highestName) {
    if (wglGetCurrentContext() == nullptr) return -1;
    int live = 0;
    // Name 0 is never a texture object, so probing starts at 1. A name that was generated but
    // never bound does not count as a texture yet.
    for (unsigned name = 1; name <= highestName; ++name) live += glIsTexture(name) == GL_TRUE;
    return live;
}

}  // namespace quorrals
