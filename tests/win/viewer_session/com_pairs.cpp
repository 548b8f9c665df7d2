/*
 * Counts the references to Direct3D objects by redirecting entries of their method tables, and of
 * this program's import table, to wrappers that call the originals. A creation wrapper brackets
 * the original call and enters the new object in the global ledger; the AddRef and Release
 * wrappers then keep its count and note faults. Each call of Direct3DCreate9 begins a new numbered
 * set, and whatever earlier sets still hold at that moment becomes a fault. Counting starts from
 * an existing complete set, which only leads to the tables and gets no records itself. Stopping
 * puts the entries back but leaves records and faults readable.
 */
#include "com_pairs.h"

#include <windows.h>

#include <d3dx9.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "tests/win/session_support/process_memory.h"

namespace quorrals {

namespace {

// Positions in the method tables, in the order the interfaces declare their methods.
constexpr int kAddRefSlot = 1;
// AddRef and Release follow QueryInterface at the head of every COM interface, so these two slots
// serve all kinds, while each creation slot below is valid only for the interface named beside it.
constexpr int kReleaseSlot = 2;
constexpr int kCreateDeviceSlot = 16;             // IDirect3D9
constexpr int kCreateTextureSlot = 23;            // IDirect3DDevice9
constexpr int kCreateVertexBufferSlot = 26;       // IDirect3DDevice9
constexpr int kCreateVertexDeclarationSlot = 86;  // IDirect3DDevice9
constexpr int kCreatePixelShaderSlot = 106;       // IDirect3DDevice9

using AddRefFunction = ULONG(WINAPI*)(IUnknown*);
using Direct3DCreate9Function = IDirect3D9*(WINAPI*)(UINT);
using CreateDeviceFunction = HRESULT(WINAPI*)(IDirect3D9*, UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                                              IDirect3DDevice9**);
using CreateTextureFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                               IDirect3DTexture9**, HANDLE*);
using CreateVertexBufferFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, UINT, DWORD, DWORD, D3DPOOL,
                                                    IDirect3DVertexBuffer9**, HANDLE*);
using CreateVertexDeclarationFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, const D3DVERTEXELEMENT9*,
                                                         IDirect3DVertexDeclaration9**);
using CreatePixelShaderFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, const DWORD*, IDirect3DPixelShader9**);
using AssembleFromFileFunction = HRESULT(WINAPI*)(LPCSTR, const D3DXMACRO*, LPD3DXINCLUDE, DWORD, LPD3DXBUFFER*,
                                                  LPD3DXBUFFER*);

// One created object, kept after it is given back. Records are only ever appended, so the indices
// held in live and givenBack stay valid when the vector grows.
struct Record {
    ComKind kind;
    int set;
    long references;
    void** table;  // tells the object from another kind of object later made at its address
};

// One replaced entry of a method table or of the import table, and what it held before.
struct Patch {
    // Kept in the order of replacement, which StopCountingDirect3D walks backwards.
    void** entry;
    void* original;
};

// The ledger's records live in the bookkeeping heap, so that the session's memory check counts
// the viewer's allocations alone.
template <class Value>
using AddressMap = std::unordered_map<void*, Value, std::hash<void*>, std::equal_to<void*>,
                                      BookkeepingAllocator<std::pair<void* const, Value>>>;

// The mutex is not recursive, and an original function may call back into a wrapper, so no wrapper
// holds the lock while it calls an original.
struct Ledger {
    std::mutex mutex;
    int currentSet = 0;
    std::vector<Record, BookkeepingAllocator<Record>> records;
    AddressMap<std::size_t> live;       // records still holding references
    AddressMap<std::size_t> givenBack;  // records given back, until the address is reused
    // A number and not a flag, because one creation may run inside another or beside one on a
    // second thread.
    int creating = 0;                   // creations under way
    AddressMap<long> unowned;           // reference changes inside them, by address
    std::vector<std::string> faults;
    // Keyed by method table, because different kinds of object may have different originals behind
    // the same wrapper.
    std::map<void**, std::pair<AddRefFunction, AddRefFunction>> countedTables;  // AddRef, Release
    std::vector<Patch> patches;
    Direct3DCreate9Function direct3dCreate = nullptr;
    CreateDeviceFunction createDevice = nullptr;
    CreateTextureFunction createTexture = nullptr;
    CreateVertexBufferFunction createVertexBuffer = nullptr;
    CreateVertexDeclarationFunction createVertexDeclaration = nullptr;
    CreatePixelShaderFunction createPixelShader = nullptr;
    AssembleFromFileFunction assembleFromFile = nullptr;
};

// Global because the wrappers must have the exact signatures of the functions they stand in for
// and so cannot be handed a context.
Ledger ledger;

// A COM object begins with the pointer to its method table.
void** TableOf(void* object) { return *static_cast<void***>(object); }

// Makes the entry writable for the moment of the change and then restores its protection. The
// caller holds the ledger's lock, since the patch list grows here.
void* Replace(void** entry, void* replacement) {
    DWORD old = 0;
    VirtualProtect(entry, sizeof(void*), PAGE_READWRITE, &old);
    void* original = *entry;
    *entry = replacement;
    VirtualProtect(entry, sizeof(void*), old, &old);
    FlushInstructionCache(GetCurrentProcess(), entry, sizeof(void*));
    ledger.patches.push_back({entry, original});
    return original;
}

std::string Name(const Record& record) {
    char text[64];
    std::snprintf(text, sizeof text, "%s of set %d", ComKindName(record.kind), record.set);
    return text;
}

// Adds a line such as "IDirect3DTexture9 of set 2: Release after the last Release (0)". The
// meaning of the number depends on the text before it. The caller holds the lock.
void Fault(const Record& record, const char* what, long count) {
    char text[200];
    std::snprintf(text, sizeof text, "%s: %s (%ld)", Name(record).c_str(), what, count);
    ledger.faults.push_back(text);
}

// The pointer leads into the records vector, so it is good only under the lock and until the next
// record is appended.
Record* FindLive(void* object) {
    auto found = ledger.live.find(object);
    return found == ledger.live.end() ? nullptr : &ledger.records[found->second];
}

// A call on an address that holds no counted object. Inside a creation it may belong to the new
// object, which may have the address of one given back; outside, on the address of an object of the
// same kind given back, it is a use after the last Release. Anything else is an object not counted
// (the library makes some of its own, such as the declaration of a vertex format).
void Unowned(void* object, void** table, long change, ULONG result) {
    if (ledger.creating > 0) {
        // One that went away inside the creation hands nothing on to a new object at its address.
        if (result == 0 && change < 0) {
            ledger.unowned.erase(object);
        } else {
            // Changes add up by address until Created collects them or the outermost bracket ends.
            ledger.unowned[object] += change;
        }
        return;
    }
    auto released = ledger.givenBack.find(object);
    if (released == ledger.givenBack.end()) return;
    const Record& record = ledger.records[released->second];
    // Another method table means that a different kind of object now lives at the address. The old
    // entry is dropped so that later calls there are not held against the object given back.
    if (record.table != table) {
        ledger.givenBack.erase(released);
        return;
    }
    Fault(record, change > 0 ? "AddRef after the last Release" : "Release after the last Release",
          static_cast<long>(result));
}

ULONG WINAPI CountedAddRef(IUnknown* self) {
    AddRefFunction original;
    void** table = TableOf(self);
    {
        // Only the lookup is done under the lock; the original runs without it.
        std::lock_guard<std::mutex> lock(ledger.mutex);
        original = ledger.countedTables.at(table).first;
    }
    ULONG result = original(self);
    std::lock_guard<std::mutex> lock(ledger.mutex);
    if (Record* record = FindLive(self)) {
        ++record->references;
    } else {
        Unowned(self, table, 1, result);
    }
    return result;
}

ULONG WINAPI CountedRelease(IUnknown* self) {
    AddRefFunction original;
    // Read before the call, because the object may be gone afterwards. From then on self serves
    // only as an address to look up.
    void** table = TableOf(self);
    {
        std::lock_guard<std::mutex> lock(ledger.mutex);
        original = ledger.countedTables.at(table).second;
    }
    ULONG result = original(self);  // may free the object and release others inside
    std::lock_guard<std::mutex> lock(ledger.mutex);
    Record* record = FindLive(self);
    if (!record) {
        Unowned(self, table, -1, result);
        return result;
    }
    --record->references;
    // With two counted references and a result of 0, one is still counted here although the object
    // has ended, so somebody gave back more than the ledger saw being taken.
    if (record->references > 0 && result == 0) {
        Fault(*record, "the object says it is gone while counted references remain", record->references);
    }
    if (record->references == 0) {
        // The opposite case: the ledger has reached zero, but the object still reports a reference
        // that was not counted.
        if (result != 0) {
            Fault(*record, "last counted Release, yet the object still counts references", static_cast<long>(result));
        }
        // The index moves from live to givenBack, where Unowned can recognise a later call on the
        // same address. It has to be read before the erase.
        ledger.givenBack[self] = ledger.live[self];
        ledger.live.erase(self);
    }
    return result;
}

// Counts the references of every object that shares this object's method table. The ledger's lock
// is held.
void CountReferencesOf(void* object) {
    void** table = TableOf(object);
    // Replacing a table twice would store the wrapper as its own original, and each call would
    // then recurse without end.
    if (ledger.countedTables.count(table)) return;
    void* addRef = Replace(&table[kAddRefSlot], reinterpret_cast<void*>(&CountedAddRef));
    void* release = Replace(&table[kReleaseSlot], reinterpret_cast<void*>(&CountedRelease));
    // A call arriving between the replacement and this line waits for the lock in the wrapper, so
    // it finds the originals in place.
    ledger.countedTables[table] = {reinterpret_cast<AddRefFunction>(addRef), reinterpret_cast<AddRefFunction>(release)};
}

// Brackets a call that creates counted objects: the references taken and given back inside it on
// the new object's address belong to the new object.
void BeginCreation() {
    std::lock_guard<std::mutex> lock(ledger.mutex);
    // Only the outermost bracket clears the changes; an inner one must leave those of the creation
    // around it.
    if (ledger.creating++ == 0) ledger.unowned.clear();
}

// Comes after Created, which still needs the collected changes.
void EndCreation() {
    std::lock_guard<std::mutex> lock(ledger.mutex);
    if (--ledger.creating == 0) ledger.unowned.clear();
}

// Inside the bracket of its creation.
void Created(void* object, ComKind kind) {
    // Null is usual here: an assembly without messages returns no message buffer.
    if (!object) return;
    std::lock_guard<std::mutex> lock(ledger.mutex);
    CountReferencesOf(object);
    // The address can come back only if the old object went away without its count reaching zero.
    // Its record keeps the remaining references and still shows up as a survivor, while live
    // passes to the new object.
    if (Record* old = FindLive(object)) {
        Fault(*old, "its address came back from a creation while references were counted", old->references);
    }
    long during = 0;
    if (auto found = ledger.unowned.find(object); found != ledger.unowned.end()) {
        during = found->second;
        ledger.unowned.erase(found);
    }
    ledger.givenBack.erase(object);
    // The 1 is the reference handed to the caller. An AddRef and a Release inside the creation
    // cancel out and leave 1; an AddRef alone makes it 2.
    ledger.records.push_back({kind, ledger.currentSet, 1 + during, TableOf(object)});
    ledger.live[object] = ledger.records.size() - 1;
}

// For callers that already hold the lock. The current set is left out because its objects may
// rightly be alive: while set 3 runs, only sets 1 and 2 are looked at.
std::vector<std::string> SurvivorsLocked() {
    std::vector<std::string> survivors;
    for (const Record& record : ledger.records) {
        if (record.set < ledger.currentSet && record.references != 0) {
            char text[120];
            std::snprintf(text, sizeof text, "%s holds %ld references", Name(record).c_str(), record.references);
            survivors.push_back(text);
        }
    }
    return survivors;
}

IDirect3D9* WINAPI CountedDirect3DCreate9(UINT version) {
    {
        std::lock_guard<std::mutex> lock(ledger.mutex);
        // The number rises before the original call, so a creation that returns null also uses one
        // up. Survivors are judged at this point, when everything from earlier sets should have
        // been given back.
        ++ledger.currentSet;
        for (const std::string& survivor : SurvivorsLocked()) {
            ledger.faults.push_back(survivor + " when set " + std::to_string(ledger.currentSet) + " began");
        }
    }
    BeginCreation();
    IDirect3D9* direct3d = ledger.direct3dCreate(version);
    Created(direct3d, ComKind::Interface);
    EndCreation();
    return direct3d;
}

HRESULT WINAPI CountedCreateDevice(IDirect3D9* self, UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags,
                                   D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    BeginCreation();
    HRESULT result = ledger.createDevice(self, adapter, type, window, flags, parameters, device);
    // Only a successful call is sure to have filled in the pointer, so it is not read after a
    // failure.
    if (SUCCEEDED(result)) Created(*device, ComKind::Device);
    EndCreation();
    return result;
}

HRESULT WINAPI CountedCreateTexture(IDirect3DDevice9* self, UINT width, UINT height, UINT levels, DWORD usage,
                                    D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) {
    BeginCreation();
    HRESULT result = ledger.createTexture(self, width, height, levels, usage, format, pool, texture, shared);
    if (SUCCEEDED(result)) Created(*texture, ComKind::Texture);
    EndCreation();
    return result;
}

HRESULT WINAPI CountedCreateVertexBuffer(IDirect3DDevice9* self, UINT length, DWORD usage, DWORD format, D3DPOOL pool,
                                         IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
    BeginCreation();
    HRESULT result = ledger.createVertexBuffer(self, length, usage, format, pool, buffer, shared);
    if (SUCCEEDED(result)) Created(*buffer, ComKind::VertexBuffer);
    EndCreation();
    return result;
}

HRESULT WINAPI CountedCreateVertexDeclaration(IDirect3DDevice9* self, const D3DVERTEXELEMENT9* elements,
                                              IDirect3DVertexDeclaration9** declaration) {
    BeginCreation();
    HRESULT result = ledger.createVertexDeclaration(self, elements, declaration);
    if (SUCCEEDED(result)) Created(*declaration, ComKind::VertexDeclaration);
    EndCreation();
    return result;
}

HRESULT WINAPI CountedCreatePixelShader(IDirect3DDevice9* self, const DWORD* code, IDirect3DPixelShader9** shader) {
    BeginCreation();
    HRESULT result = ledger.createPixelShader(self, code, shader);
    if (SUCCEEDED(result)) Created(*shader, ComKind::PixelShader);
    EndCreation();
    return result;
}

HRESULT WINAPI CountedAssembleFromFile(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                                       LPD3DXBUFFER* code, LPD3DXBUFFER* messages) {
    BeginCreation();
    HRESULT result = ledger.assembleFromFile(file, defines, include, flags, code, messages);
    // Recorded whatever the result says, because a failed assembly can still return a message
    // buffer that the caller has to release. Either pointer may be null if the caller does not
    // want that buffer.
    if (code) Created(*code, ComKind::AssemblerBuffer);
    if (messages) Created(*messages, ComKind::AssemblerBuffer);
    EndCreation();
    return result;
}

// The entry of this program's import table through which its calls to the function go.
void** ImportEntry(const char* function) {
    // The module handle is the address the program is loaded at, and the offsets in its headers
    // count from there.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
    // The list of libraries ends with a descriptor whose fields are zero.
    for (; library->Name; ++library) {
        // The loader overwrites the FirstThunk array with function addresses, so the names are
        // read from the original array where there is one.
        DWORD namesAt = library->OriginalFirstThunk ? library->OriginalFirstThunk : library->FirstThunk;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + namesAt);
        auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++entries) {
            // A function imported by number has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                // Returns the place that holds the address, not the function, so that Replace can
                // overwrite it.
                return reinterpret_cast<void**>(&entries->u1.Function);
            }
        }
    }
    return nullptr;
}

// One type for the wrapper and the saved original makes the compiler reject a wrapper whose
// signature differs from the pointer it is stored beside.
template <typename Function>
void ReplaceSlot(void* object, int slot, Function replacement, Function& original) {
    original = reinterpret_cast<Function>(Replace(&TableOf(object)[slot], reinterpret_cast<void*>(replacement)));
}

// Objects of the kinds the set makes without keeping them, made once so that their method tables
// are counted before the first one of the session appears.
const char* CountProbeKinds(IDirect3DDevice9* device) {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
        return "cannot make a probe texture";
    }
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (FAILED(device->CreateVertexDeclaration(elements, &declaration))) return "cannot make a probe declaration";
    static const char kProbeShader[] = "ps_2_0\nmov oC0, c0\n";
    ID3DXBuffer* code = nullptr;
    // The size leaves out the terminating zero. The result is wanted for its shader code and also
    // as a sample of the buffer kind.
    if (FAILED(D3DXAssembleShader(kProbeShader, sizeof kProbeShader - 1, nullptr, nullptr, 0, &code, nullptr))) {
        return "cannot assemble a probe shader";
    }
    IDirect3DPixelShader9* shader = nullptr;
    if (FAILED(device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader))) {
        return "cannot make a probe shader";
    }
    {
        // The tables are replaced only once all four probes exist, so a failure above leaves every
        // entry as it was.
        std::lock_guard<std::mutex> lock(ledger.mutex);
        for (void* probe : {static_cast<void*>(texture), static_cast<void*>(declaration), static_cast<void*>(code),
                            static_cast<void*>(shader)}) {
            CountReferencesOf(probe);
        }
    }
    // Given back through the counted tables: not in the ledger, so not counted.
    shader->Release();
    code->Release();
    declaration->Release();
    texture->Release();
    return nullptr;
}

}  // namespace

const char* ComKindName(ComKind kind) {
    switch (kind) {
        case ComKind::Interface: return "IDirect3D9";
        case ComKind::Device: return "IDirect3DDevice9";
        case ComKind::VertexBuffer: return "IDirect3DVertexBuffer9";
        case ComKind::VertexDeclaration: return "IDirect3DVertexDeclaration9";
        case ComKind::PixelShader: return "IDirect3DPixelShader9";
        case ComKind::Texture: return "IDirect3DTexture9";
        case ComKind::AssemblerBuffer: return "ID3DXBuffer";
    }
    return "?";
}

const char* StartCountingDirect3D(IDirect3D9* direct3d, IDirect3DDevice9* device, IDirect3DVertexBuffer9* quad) {
    if (!direct3d || !device || !quad) return "no complete set to find the method tables through";
    void** createEntry = ImportEntry("Direct3DCreate9");
    void** assembleEntry = ImportEntry("D3DXAssembleShaderFromFileA");
    // Both entries are looked up before anything is replaced, so this return changes nothing.
    if (!createEntry || !assembleEntry) return "Direct3DCreate9 or D3DXAssembleShaderFromFileA is not imported";
    // Runs before the lock is taken, because it locks the ledger itself, and before the creation
    // slots are replaced, so that the probes get no records.
    if (const char* failure = CountProbeKinds(device)) return failure;
    std::lock_guard<std::mutex> lock(ledger.mutex);
    CountReferencesOf(direct3d);
    CountReferencesOf(device);
    CountReferencesOf(quad);
    // The slot belongs to the table and not to this one object, so devices made in later sets are
    // counted too as long as they share it.
    ReplaceSlot(direct3d, kCreateDeviceSlot, &CountedCreateDevice, ledger.createDevice);
    ReplaceSlot(device, kCreateTextureSlot, &CountedCreateTexture, ledger.createTexture);
    ReplaceSlot(device, kCreateVertexBufferSlot, &CountedCreateVertexBuffer, ledger.createVertexBuffer);
    ReplaceSlot(device, kCreateVertexDeclarationSlot, &CountedCreateVertexDeclaration, ledger.createVertexDeclaration);
    ReplaceSlot(device, kCreatePixelShaderSlot, &CountedCreatePixelShader, ledger.createPixelShader);
    // Only calls made from this program's own module go through its import table; those from other
    // libraries reach the function directly.
    ledger.direct3dCreate = reinterpret_cast<Direct3DCreate9Function>(
        Replace(createEntry, reinterpret_cast<void*>(&CountedDirect3DCreate9)));
    ledger.assembleFromFile = reinterpret_cast<AssembleFromFileFunction>(
        Replace(assembleEntry, reinterpret_cast<void*>(&CountedAssembleFromFile)));
    return nullptr;
}

void StopCountingDirect3D() {
    std::lock_guard<std::mutex> lock(ledger.mutex);
    // Backwards, so that an entry replaced more than once would end with its oldest value.
    for (auto patch = ledger.patches.rbegin(); patch != ledger.patches.rend(); ++patch) {
        DWORD old = 0;
        VirtualProtect(patch->entry, sizeof(void*), PAGE_READWRITE, &old);
        *patch->entry = patch->original;
        VirtualProtect(patch->entry, sizeof(void*), old, &old);
    }
    ledger.patches.clear();
    // With the tables forgotten, a later start replaces and counts them afresh. No wrapper may
    // still be on its way in at this point, since its lookup with at would throw.
    ledger.countedTables.clear();
}

// Stays 0 until the first counted call of Direct3DCreate9, so the set used for starting has no
// number of its own.
int CurrentSet() {
    std::lock_guard<std::mutex> lock(ledger.mutex);
    return ledger.currentSet;
}

ComTally Tally(ComKind kind, int set) {
    std::lock_guard<std::mutex> lock(ledger.mutex);
    ComTally tally;
    for (const Record& record : ledger.records) {
        if (record.kind != kind || record.set != set) continue;
        ++tally.created;
        // A set that made three textures and gave back two yields created = 3 and live = 1.
        if (record.references != 0) ++tally.live;
    }
    return tally;
}

// Sums over all sets, the current one included.
ComTally TallyAll(ComKind kind) {
    std::lock_guard<std::mutex> lock(ledger.mutex);
    ComTally tally;
    for (const Record& record : ledger.records) {
        if (record.kind != kind) continue;
        ++tally.created;
        if (record.references != 0) ++tally.live;
    }
    return tally;
}

// Returns a copy, which the caller can read without the lock while counting goes on.
std::vector<std::string> PairFaults() {
    std::lock_guard<std::mutex> lock(ledger.mutex);
    return ledger.faults;
}

// Says nothing about the set still running; the live number from Tally covers that one.
std::vector<std::string> Survivors() {
    std::lock_guard<std::mutex> lock(ledger.mutex);
    return SurvivorsLocked();
}

}  // namespace quorrals
