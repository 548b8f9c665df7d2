/*
 * Splits a plan into one block of padded arrays and a byte header with the rest, and joins the two
 * again. The block has no directory: its section offsets follow from the orbit lengths and table
 * sizes, so the header has to be read before any pointer into the block can be set. Sizing,
 * copying and pointing each walk the sections in the same order with the same rounding, and a
 * change to one must be made in all three. The header likewise is read back field by field in the
 * order it was written.
 */
#include "engine/deep/deep_plan_share.h"

#include <cstring>
#include <type_traits>

namespace quorrals {

namespace {

// With the block itself aligned to 64, each section starts on a multiple of 64, which also covers
// the 16 bytes the vector kernel's paired loads need.
constexpr std::size_t kAlign = 64;

// Rounds up to a multiple of kAlign: 0 stays 0, 1 and 64 give 64, 65 gives 128. An empty section
// thus takes no room.
std::size_t Rounded(std::size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

// The block's sections in order: the orbits' doubles, then each table's exact levels (where kept)
// and its levels in doubles.
template <class Visit>
void ForEachSection(const DeepPlan& plan, Visit visit) {
    // Both orbits form one section, without padding between them.
    visit(2 * (plan.primary.length + plan.rebase.length) * sizeof(double));
    for (const BlaTable* table : {&plan.primaryBla, &plan.rebaseBla}) {
        for (std::size_t k = 0; k < table->levels.size(); ++k) visit(table->sizes[k] * sizeof(BlaStep));
        for (std::size_t k = 0; k < table->doubles.size(); ++k) visit(table->sizes[k] * sizeof(BlaDoubleStep));
    }
}

// Points the plan's arrays at the block's sections.
void PointInto(DeepPlan& plan, const std::uint8_t* block) {
    // Reads only lengths, sizes and the number of levels, so these must be set before the call;
    // the old pointers are not used.
    std::size_t at = 0;
    const auto take = [&](std::size_t bytes) {
        const std::uint8_t* here = block + at;
        at += Rounded(bytes);
        return here;
    };
    const auto* z = reinterpret_cast<const double*>(take(2 * (plan.primary.length + plan.rebase.length) * sizeof(double)));
    plan.primary.z = z;
    // An entry is two doubles: after a primary orbit of 5 entries the rebase orbit starts at
    // double 10, byte 80, still a multiple of 16.
    plan.rebase.z = z + 2 * plan.primary.length;
    for (BlaTable* table : {&plan.primaryBla, &plan.rebaseBla}) {
        for (std::size_t k = 0; k < table->levels.size(); ++k) {
            table->levels[k] = reinterpret_cast<const BlaStep*>(take(table->sizes[k] * sizeof(BlaStep)));
        }
        for (std::size_t k = 0; k < table->doubles.size(); ++k) {
            table->doubles[k] = reinterpret_cast<const BlaDoubleStep*>(take(table->sizes[k] * sizeof(BlaDoubleStep)));
        }
    }
}

class Writer {
public:
    template <class T>
    void Put(const T& value) {
        // Values go out as their raw bytes in memory, so the reader must share this program's type
        // layouts. Orbits and tables hold arrays and pointers and are written by PutOrbit and
        // PutTable instead.
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        out.insert(out.end(), bytes, bytes + sizeof value);
    }
    std::vector<std::uint8_t> out;
};

// Keeps a reference to the bytes, which must outlive it.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : in(bytes) {}
    template <class T>
    bool Get(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        // at never passes in.size(), so the subtraction cannot wrap.
        if (in.size() - at < sizeof value) return false;
        // Copied rather than cast, since fields follow each other without padding and may be
        // misaligned.
        std::memcpy(&value, in.data() + at, sizeof value);
        at += sizeof value;
        return true;
    }
    bool AtEnd() const { return at == in.size(); }

private:
    const std::vector<std::uint8_t>& in;
    std::size_t at = 0;
};

void PutOrbit(Writer& w, const ReferenceOrbit& orbit) {
    w.Put(orbit.length);
    w.Put(static_cast<std::uint64_t>(orbit.tiny.size()));
    for (const auto& [t, z] : orbit.tiny) {
        w.Put(t);
        w.Put(z);
    }
}

// Leaves orbit.z alone; PointInto sets it once both lengths are known.
bool GetOrbit(Reader& r, ReferenceOrbit& orbit) {
    std::uint64_t tiny = 0;
    if (!r.Get(orbit.length) || !r.Get(tiny)) return false;
    orbit.tiny.resize(tiny);
    for (auto& [t, z] : orbit.tiny) {
        if (!r.Get(t) || !r.Get(z)) return false;
    }
    return true;
}

// One list of sizes serves the exact levels and those in doubles; the flag tells whether the exact
// ones exist, as PrepareDeepPlan clears them for a plan that is not extended.
void PutTable(Writer& w, const BlaTable& table) {
    w.Put(static_cast<std::uint64_t>(table.sizes.size()));
    w.Put(static_cast<std::uint8_t>(table.levels.empty() ? 0 : 1));
    for (std::uint64_t size : table.sizes) w.Put(size);
}

bool GetTable(Reader& r, BlaTable& table) {
    std::uint64_t count = 0;
    std::uint8_t exact = 0;
    // The count is checked before it sizes any array.
    if (!r.Get(count) || !r.Get(exact) || count > 64) return false;
    table = BlaTable{};
    table.sizes.resize(count);
    for (std::uint64_t& size : table.sizes) {
        if (!r.Get(size)) return false;
    }
    // Only the number of entries matters here: PointInto walks them and fills in the pointers.
    table.doubles.resize(count);
    if (exact != 0) table.levels.resize(count);
    return true;
}

}  // namespace

std::size_t DeepPlanArrayBytes(const DeepPlan& plan) {
    std::size_t bytes = 0;
    ForEachSection(plan, [&](std::size_t section) { bytes += Rounded(section); });
    return bytes;
}

void MoveDeepPlanArrays(DeepPlan& plan, std::uint8_t* block) {
    std::size_t at = 0;
    const auto copy = [&](const void* from, std::size_t bytes) {
        // An empty array may have a null pointer, which memcpy must not be given even for 0 bytes.
        if (bytes > 0) std::memcpy(block + at, from, bytes);
        at += Rounded(bytes);
    };
    // One copy takes both orbits, which relies on the rebase orbit lying directly behind the
    // primary, as PrepareDeepPlan places it.
    copy(plan.primary.z, 2 * plan.primary.length * sizeof(double) + 2 * plan.rebase.length * sizeof(double));
    for (const BlaTable* table : {&plan.primaryBla, &plan.rebaseBla}) {
        for (std::size_t k = 0; k < table->levels.size(); ++k) copy(table->levels[k], table->sizes[k] * sizeof(BlaStep));
        for (std::size_t k = 0; k < table->doubles.size(); ++k) {
            copy(table->doubles[k], table->sizes[k] * sizeof(BlaDoubleStep));
        }
    }
    // The copies are complete by now, so the plan can turn to the block before the arrays it owned
    // are freed below.
    PointInto(plan, block);
    plan.orbitZ.reset();
    for (BlaTable* table : {&plan.primaryBla, &plan.rebaseBla}) {
        table->ownLevels.clear();
        table->ownDoubles.clear();
    }
}

std::vector<std::uint8_t> DeepPlanHeader(const DeepPlan& plan) {
    Writer w;
    w.Put(plan.view);
    w.Put(plan.params);
    w.Put(plan.order);
    w.Put(plan.startIndex);
    w.Put(plan.startSkip);
    w.Put(plan.startSkipDouble);
    w.Put(plan.startSpan);
    w.Put(plan.extended);
    w.Put(plan.skipping);
    w.Put(plan.separateRebase);
    PutOrbit(w, plan.primary);
    PutOrbit(w, plan.rebase);
    PutTable(w, plan.primaryBla);
    PutTable(w, plan.rebaseBla);
    return w.out;
}

// The plan does not own the block, which must stay mapped as long as the plan is used. On false
// the plan may be partly overwritten.
bool DeepPlanFromShared(const std::vector<std::uint8_t>& header, const std::uint8_t* block, DeepPlan& plan) {
    Reader r(header);
    const bool read = r.Get(plan.view) && r.Get(plan.params) && r.Get(plan.order) && r.Get(plan.startIndex) &&
                      r.Get(plan.startSkip) && r.Get(plan.startSkipDouble) && r.Get(plan.startSpan) &&
                      r.Get(plan.extended) && r.Get(plan.skipping) && r.Get(plan.separateRebase) &&
                      GetOrbit(r, plan.primary) && GetOrbit(r, plan.rebase) && GetTable(r, plan.primaryBla) &&
                      GetTable(r, plan.rebaseBla) && r.AtEnd();
    if (!read) return false;
    plan.orbitZ.reset();
    PointInto(plan, block);
    return true;
}

}  // namespace quorrals
