// Counts every Direct3D object the viewer makes and every reference taken on it or given back,
// by replacing entries of the objects' method tables (which all objects of one kind share) and of
// this program's import table (Direct3DCreate9 and the shader assembler).
//
// Each object is counted from its creation: one reference, plus one for every AddRef, minus one
// for every Release. An object given back completely stands at zero, and its last Release must
// say so. Objects belong to the set of the latest Direct3DCreate9; a set is over when the next
// one begins.
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

namespace quorrals {

enum class ComKind {
    Interface,
    Device,
    VertexBuffer,
    VertexDeclaration,
    PixelShader,
    Texture,
    AssemblerBuffer,
};
inline constexpr int kComKinds = 7;

const char* ComKindName(ComKind kind);

struct ComTally {
    int created = 0;
    int live = 0;  // references still held
};

// Finds the method tables through the given objects of a complete set and probe objects made on
// its device, then starts counting. Objects that exist now are not counted. Null on success.
const char* StartCountingDirect3D(IDirect3D9* direct3d, IDirect3DDevice9* device,
                                  IDirect3DVertexBuffer9* quad);
// Puts the method tables and imports back; the counts stay readable.
void StopCountingDirect3D();

// Interfaces created since counting began: the number of the current set (0 before the first).
int CurrentSet();
ComTally Tally(ComKind kind, int set);
ComTally TallyAll(ComKind kind);

// Everything counted that went wrong: a Release below zero, a last Release that leaves the object
// alive, a reference taken after the last one was given back, a set still holding references when
// the next set began. Each text names the kind, the set and the counts.
std::vector<std::string> PairFaults();
// The objects of sets before the current one that still hold references.
std::vector<std::string> Survivors();

}  // namespace quorrals
