// The collision toolkit over FCL.
//
// Layout. A handle is a record in the handle table: records live in chunks that are never freed
// while the library is loaded, so a handle check reads one record after finding its chunk by
// address, and a released or foreign pointer is never dereferenced as an object. A component is an
// index into the component table, whose entries hold what a step reads and writes (stamp, placed box,
// placement) in the first cache lines and the component's lists behind them; pairs name their
// components by index, so that a model's evaluation walks two dense arrays.
//
// Invariants:
//  1. Every live object has a live record in g_handles; a handle that is not a live record is
//     refused. A released record is handed out again only after kReleasedKept others were released.
//  2. For every pair (a, b) of a model m, the models of a and of b each hold m once for that pair
//     (twice for a pair of a component with itself). Releasing a model or a component keeps this.
//  3. A component's stamp changes whenever something that can change one of its pairs' results
//     changes: its placement at an update, its list of geometries, the shape of one of them. Stamps
//     are never reused, so a pair whose cached stamps equal its components' stamps is up to date.
//     Every new stamp is drawn from g_nextStamp, which therefore moves whenever any component changed.
//  4. A model's collision list may be out of date only when the model is dirty (its pairs or mode
//     changed) or g_nextStamp moved since the list was made. Reading such a list walks the pairs again,
//     computing those whose stamps are stale.
//  5. A component with a pending placement has exactly one entry among the first g_movedCount of
//     g_moved, at its pendingAt; the entry of a component released before the update names no component.
//  6. Every placement a component holds or has pending passed the rigidity check: its last row is
//     0 0 0 1 by value (zeros of either sign).
#include "collision/Velk_Mire.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/distance.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kBadArgument = 960001;
constexpr int kOutOfOrder = 960002;
constexpr int kQueryFailed = 960003;

struct RegisterMessages {
    RegisterMessages()
    {
        ERROR_register_message(kBadArgument, "Invalid argument to the collision toolkit.");
        ERROR_register_message(kOutOfOrder, "Collision toolkit call out of order.");
        ERROR_register_message(kQueryFailed, "A collision query failed.");
    }
} const g_registerMessages;

enum class Kind : std::uint8_t { Model, Component, Geometry };

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::Model: return "model";
    case Kind::Component: return "component";
    case Kind::Geometry: return "geometry";
    }
    return "object";
}

using Vector3 = Eigen::Vector3d;
using Placement = Eigen::Isometry3d;
using Mesh = fcl::BVHModel<fcl::OBBRSSd>;

struct Box {
    Vector3 lo = Vector3::Constant(std::numeric_limits<double>::infinity());
    Vector3 hi = Vector3::Constant(-std::numeric_limits<double>::infinity());

    bool Empty() const { return lo.x() > hi.x(); }
    void Add(Vector3 const& p)
    {
        lo = lo.cwiseMin(p);
        hi = hi.cwiseMax(p);
    }
    void Add(Box const& other)
    {
        lo = lo.cwiseMin(other.lo);
        hi = hi.cwiseMax(other.hi);
    }
    /// The half extent of this box turned by X's rotation R along each axis: |R| h.
    Vector3 PlacedHalf(Placement const& X) const { return X.linear().cwiseAbs() * (0.5 * (hi - lo)); }
    Vector3 Center() const { return 0.5 * (lo + hi); }
    /// The tight box about center with the given half extents.
    static Box About(Vector3 const& center, Vector3 const& half)
    {
        Box result;
        result.lo = center - half;
        result.hi = center + half;
        return result;
    }
    /// The largest gap between the boxes along any axis (negative when they overlap).
    [[gnu::always_inline]] double Gap(Box const& other) const
    {
        Vector3 const gaps = (lo - other.hi).cwiseMax(other.lo - hi);
        return gaps.maxCoeff();
    }
    bool Contains(Box const& inner, double slack) const
    {
        return (inner.lo.array() >= lo.array() - slack).all() && (inner.hi.array() <= hi.array() + slack).all();
    }
};

/// Whether two bodies whose boxes lie this far apart can still collide under the clearance.
bool WithinReach(double gap, double clearance)
{
    return clearance > 0.0 ? gap < clearance : gap <= 0.0;
}

/// A connected piece of a mesh: one of its vertices and its box, for the containment test.
struct Shell {
    Vector3 point;
    Box box;
};

/// The shape built from one facet list; shared by every geometry made from that list.
struct Shape {
    std::shared_ptr<Mesh> bvh;  // null when no triangle survived
    Box box;                    // in part coordinates
    bool closed = false;
    std::vector<Shell> shells;
};

}  // namespace

/// A handle: one record of the handle table.
struct MIRE_Object_s {
    Kind kind = Kind::Model;
    bool live = false;
    std::uint32_t index = 0;  // a component's entry in the component table
    void* object = nullptr;   // a model or a geometry
};
static_assert(sizeof(MIRE_Object_s) == 16, "a record's offset in its chunk is a shift of its index");

namespace {

struct Model;

struct Geometry {
    std::shared_ptr<Shape const> shape;
    int type = MIRE_GEOM_TYPE_UNKNOWN;
    std::vector<std::uint32_t> components;

    bool HasTriangles() const { return shape && shape->bvh; }
    bool HasInside() const
    {
        if (!HasTriangles() || type == MIRE_GEOM_TYPE_SHEET)
            return false;
        return type == MIRE_GEOM_TYPE_SOLID || shape->closed;
    }
};

/// Where a mesh keeps its bounding-volume nodes (the root first, then its children), triangles and
/// vertices.
struct MeshArrays {
    fcl::BVNode<fcl::OBBRSSd> const* nodes = nullptr;
    int nodeCount = 0;
    std::pair<void const*, std::size_t> triangles{};  // address and bytes
    std::pair<void const*, std::size_t> vertices{};
};

/// One geometry of a component: its mesh and box in part coordinates (read from its shape while the
/// component's shapesKnown holds) and its box placed at the component's placement.
struct GeometryBox {
    Geometry const* geometry = nullptr;
    Mesh const* bvh = nullptr;  // null when no triangle survived
    // The arrays of bvh that its queries read (see FetchMeshes), taken with it.
    MeshArrays arrays;
    Box local;
    Vector3 localCenter;  // local.Center()
    Box placed;
    // At the component's rotation when its halvesTurn was taken: local.PlacedHalf, and TurnedCenter.
    Vector3 half;
    Vector3 turnedCenter;
};

/// A component: the first line is what every evaluation of one of its pairs reads, the next two the
/// placement its queries read, the next two the placement as it was given; its lists come behind.
struct alignas(64) ComponentEntry {
    std::uint64_t stamp = 0;
    std::uint64_t boxStamp = 0;  // the placed boxes are those of this stamp
    Box box;                     // the box of every placed geometry
    Placement placement = Placement::Identity();
    MIRE_TransformMatrix matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<GeometryBox> geometryBoxes;
    std::int32_t pendingAt = -1;  // its entry in g_moved, or -1
    int id = 0;
    bool shapesKnown = false;
    std::uint64_t turn = 0;        // moves on when the rotation of the placement changes
    std::uint64_t halvesTurn = 0;  // the turn of the geometries' placed half extents
    std::vector<Geometry*> geometries;
    std::vector<Model*> models;
};

struct Pair {
    std::uint32_t a;
    std::uint32_t b;
    double clearance;
    // The result at the stamps it was computed for; stamp 0 never occurs, so a new pair is stale.
    std::uint64_t stampA = 0;
    std::uint64_t stampB = 0;
    bool colliding = false;
    double distance = 0.0;
};

struct Model {
    int mode = MIRE_COLL_MODE_ALL_PAIRS;
    std::vector<Pair> pairs;
    bool dirty = true;
    std::uint64_t listStamp = 0;          // g_nextStamp when the list was made
    std::vector<std::size_t> collisions;  // indices into pairs, see invariant 4
};

/// A pending placement, taken at the next update.
struct Move {
    std::uint32_t component = 0;  // kNoComponent when it was released before the update
    // Whether the rotation, and the rotation and the last row, have the bits of the placement the
    // component holds (only an update changes that placement, so this holds until the update). Along
    // the held one, only the translation of matrix is written: the rest is the held placement's.
    bool heldRotation = false;
    bool alongHeld = false;
    MIRE_TransformMatrix matrix;
    // The translation of the placement, x and y, then z and 0.0, each pair written at once, as the update
    // reads it (a read of two elements of which one was just written alone waits for that write to land).
    alignas(16) double translation[4] = {};
};
constexpr std::uint32_t kNoComponent = std::numeric_limits<std::uint32_t>::max();

/// The handle records. Chunks double in size, so there are few of them; a handle is found by the
/// chunk whose address range holds it (the newest, largest chunk first) and its offset there, and is
/// live when its record says so.
class HandleTable {
public:
    MIRE_Object_s* Find(MIRE_Handle_t handle) const
    {
        std::uintptr_t const key = reinterpret_cast<std::uintptr_t>(handle);
        for (auto chunk = m_chunks.rbegin(); chunk != m_chunks.rend(); ++chunk) {
            std::uintptr_t const offset = key - chunk->begin;  // wraps around for a key below the chunk
            if (offset < chunk->bytes) {
                if (offset % sizeof(MIRE_Object_s) != 0)
                    return nullptr;
                // A handle is the address of its record: once it is known to be one of this chunk's, its
                // fields are read through it (not through the chunk, which would make the read wait for
                // the chunk's).
                return handle->live ? handle : nullptr;
            }
        }
        return nullptr;
    }
    MIRE_Object_s* Acquire(Kind kind, void* object, std::uint32_t index)
    {
        MIRE_Object_s* record = nullptr;
        if (m_released.size() > kReleasedKept) {
            record = m_released.front();
            m_released.pop_front();
        } else {
            if (m_fresh == m_freshEnd)
                AddChunk();
            record = m_fresh++;
        }
        *record = MIRE_Object_s{kind, true, index, object};
        ++m_size;
        return record;
    }
    void Release(MIRE_Object_s* record)
    {
        record->live = false;
        m_released.push_back(record);
        --m_size;
    }
    std::size_t Size() const { return m_size; }

private:
    // Released records wait behind this many others before they are handed out again, so that a
    // handle kept after its release is refused for a while rather than naming the next new object.
    static constexpr std::size_t kReleasedKept = 1024;

    struct Chunk {
        std::uintptr_t begin;
        std::size_t bytes;
        std::unique_ptr<MIRE_Object_s[]> records;
    };
    void AddChunk()
    {
        std::size_t const count = m_chunks.empty() ? 256 : 2 * m_chunks.back().bytes / sizeof(MIRE_Object_s);
        Chunk chunk{0, count * sizeof(MIRE_Object_s), std::make_unique<MIRE_Object_s[]>(count)};
        chunk.begin = reinterpret_cast<std::uintptr_t>(chunk.records.get());
        m_fresh = chunk.records.get();
        m_freshEnd = m_fresh + count;
        m_chunks.push_back(std::move(chunk));
    }

    std::vector<Chunk> m_chunks;  // oldest first
    MIRE_Object_s* m_fresh = nullptr;  // the records of the newest chunk not yet handed out
    MIRE_Object_s* m_freshEnd = nullptr;
    std::deque<MIRE_Object_s*> m_released;  // oldest first
    std::size_t m_size = 0;
};

HandleTable g_handles;
std::vector<ComponentEntry> g_components;
std::vector<std::uint32_t> g_freeComponents;  // entries of released components
std::unordered_set<MIRE_Facet_s const*> g_facetLists;
// Shapes already built from a facet list. An entry goes when its list is released: a new list may
// come back at the same address.
std::unordered_map<MIRE_Facet_s const*, std::weak_ptr<Shape const>> g_shapes;
// The pending moves are the first g_movedCount entries; the entries behind them are kept for later
// moves, which then write only what they need.
std::vector<Move> g_moved;
std::size_t g_movedCount = 0;
int g_initCount = 0;
bool g_moveOpen = false;
std::uint64_t g_nextStamp = 1;
MIRE_Statistics_s g_statistics;

Placement ToPlacement(MIRE_TransformMatrix const& m)
{
    Placement X = Placement::Identity();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            X.linear()(row, column) = m[4 * row + column];
        X.translation()(row) = m[4 * row + 3];
    }
    return X;
}

/// The geometry boxes of the component in part coordinates, read from its geometries' shapes.
[[gnu::noinline]] void KnowShapes(ComponentEntry& component)
{
    component.geometryBoxes.clear();
    for (Geometry const* geometry : component.geometries) {
        GeometryBox& entry = component.geometryBoxes.emplace_back();
        entry.geometry = geometry;
        if (geometry->HasTriangles()) {
            entry.bvh = geometry->shape->bvh.get();
            Mesh const& mesh = *entry.bvh;
            entry.arrays = {&mesh.getBV(0), mesh.getNumBVs(),
                            {mesh.tri_indices, mesh.num_tris * sizeof *mesh.tri_indices},
                            {mesh.vertices, mesh.num_vertices * sizeof *mesh.vertices}};
            entry.local = geometry->shape->box;
            entry.localCenter = entry.local.Center();
        }
    }
    component.shapesKnown = true;
    component.halvesTurn = component.turn - 1;
}

/// The point c placed by X is X * c, which Eigen computes as the 4 x 4 matrix times (c, 1) column by
/// column, each step a product added to the sum so far (pmadd is padd(pmul) without fused products):
/// ((X(k, 0) c0 + X(k, 1) c1) + X(k, 2) c2) + X(k, 3) 1.0 in each row k, the translation times 1.0
/// (itself) added last. This is that sum but for the translation: the rotation's part, kept while the
/// rotation stays, to which the translation is added as the last term.
Vector3 TurnedCenter(Placement const& X, Vector3 const& c)
{
    Eigen::Matrix4d const& m = X.matrix();
    Vector3 turned;
    for (int k = 0; k < 3; ++k)
        turned(k) = (m(k, 0) * c(0) + m(k, 1) * c(1)) + m(k, 2) * c(2);
    return turned;
}

/// The placed boxes of the component for its stamp, at the given translation of its placement
/// (everything inlined: this runs for every moved component of every step). The boxes are accumulated
/// in a local box and stored once: a read of a box just written in parts waits for the parts to land.
[[gnu::always_inline]] inline void PlaceBoxesAt(ComponentEntry& component, Vector3 const& translation)
{
    if (!component.shapesKnown)
        KnowShapes(component);
    // While the component moves along, the rotation and so the placed half extents stay the same.
    bool const turned = component.halvesTurn != component.turn;
    Box box;
    for (GeometryBox& entry : component.geometryBoxes) {
        if (!entry.bvh) {
            entry.placed = Box{};
            continue;
        }
        if (turned) {
            entry.half = entry.local.PlacedHalf(component.placement);
            entry.turnedCenter = TurnedCenter(component.placement, entry.localCenter);
        }
#ifdef EIGEN_VECTORIZE_FMA
        // Fused products: each row's sum is then not the rotation's part plus the translation.
        Vector3 const center = component.placement * entry.localCenter;
#else
        Vector3 const center(translation(0) + entry.turnedCenter(0), translation(1) + entry.turnedCenter(1),
                             translation(2) + entry.turnedCenter(2));
#endif
        entry.placed = Box::About(center, entry.half);
        if (!entry.placed.Empty())
            box.Add(entry.placed);
    }
    component.box = box;
    component.halvesTurn = component.turn;
    component.boxStamp = component.stamp;
}

[[gnu::flatten]] void PlaceBoxes(ComponentEntry& component)
{
    PlaceBoxesAt(component, component.placement.translation());
}

inline void RefreshBoxes(ComponentEntry& component)
{
    if (component.boxStamp != component.stamp)
        PlaceBoxes(component);
}

void Touch(ComponentEntry& component)
{
    component.stamp = g_nextStamp++;
}

/// Touch for a change of the component's geometries or of one's shape: their boxes are read again.
void ShapesChanged(ComponentEntry& component)
{
    component.shapesKnown = false;
    Touch(component);
}

/// Why the handle was refused: null, not a live record, or a record of another kind.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseBadHandle(MIRE_Handle_t handle, Kind kind, const char* call,
                                                           const char* role)
{
    if (handle == nullptr)
        ERROR_raise(__FILE__, __LINE__, kBadArgument, "%s: the %s handle is null.", call, role);
    MIRE_Object_s* const record = g_handles.Find(handle);
    if (record == nullptr)
        ERROR_raise(__FILE__, __LINE__, kBadArgument,
                    "%s: the %s handle %p is not a live collision toolkit object (released already?).", call,
                    role, static_cast<void*>(handle));
    ERROR_raise(__FILE__, __LINE__, kBadArgument, "%s: the %s handle %p is a %s, not a %s.", call, role,
                static_cast<void*>(handle), KindName(record->kind), KindName(kind));
}

/// The live record of the handle's kind. A null handle lies in no chunk, so Find refuses it too.
inline MIRE_Object_s* ExpectRecord(MIRE_Handle_t handle, Kind kind, const char* call, const char* role)
{
    MIRE_Object_s* const record = g_handles.Find(handle);
    if (record == nullptr || record->kind != kind) [[unlikely]]
        RaiseBadHandle(handle, kind, call, role);
    return record;
}

Model* ExpectModel(MIRE_Handle_t handle, const char* call)
{
    return static_cast<Model*>(ExpectRecord(handle, Kind::Model, call, "model")->object);
}

Geometry* ExpectGeometry(MIRE_Handle_t handle, const char* call)
{
    return static_cast<Geometry*>(ExpectRecord(handle, Kind::Geometry, call, "geometry")->object);
}

/// The component's entry in the component table.
std::uint32_t ExpectComponent(MIRE_Handle_t handle, const char* call, const char* role = "component")
{
    return ExpectRecord(handle, Kind::Component, call, role)->index;
}

void ExpectInitialised(const char* call)
{
    if (g_initCount == 0)
        ERROR_raise(__FILE__, __LINE__, kOutOfOrder, "%s: the collision toolkit is not initialised (MIRE_InitLib).",
                    call);
}

[[noreturn, gnu::cold, gnu::noinline]] void RaiseNoMoveOpen(const char* call)
{
    ERROR_raise(__FILE__, __LINE__, kOutOfOrder, "%s: no move is open (MIRE_StartMove).", call);
}

inline void ExpectMoveOpen(const char* call)
{
    if (!g_moveOpen) [[unlikely]]
        RaiseNoMoveOpen(call);
}

template <class Container, class Value>
void EraseOne(Container& container, Value const& value)
{
    auto found = std::find(container.begin(), container.end(), value);
    if (found != container.end())
        container.erase(found);
}

std::string MatrixText(MIRE_TransformMatrix const& m)
{
    std::string text = "(";
    char number[32];
    for (std::size_t i = 0; i < m.values.size(); ++i) {
        std::snprintf(number, sizeof number, "%.17g", m[i]);
        text += number;
        text += i + 1 < m.values.size() ? (i % 4 == 3 ? "; " : " ") : ")";
    }
    return text;
}

/// The bits of two neighbouring elements of a matrix.
using PairBits = std::uint64_t __attribute__((vector_size(16)));

inline PairBits BitsAt(MIRE_TransformMatrix const& m, std::size_t first)
{
    PairBits bits;
    std::memcpy(&bits, &m.values[first], sizeof bits);
    return bits;
}

/// Whether the rotations, and the last rows, of a and b are the same doubles bit for bit: the bits in
/// which they differ, two elements at a time (the translations masked out).
struct SameBits {
    bool rotation;
    bool lastRow;
};

inline SameBits CompareBits(MIRE_TransformMatrix const& a, MIRE_TransformMatrix const& b)
{
    PairBits const first = {~std::uint64_t{0}, 0};
    auto apart = [&](std::size_t at) { return BitsAt(a, at) ^ BitsAt(b, at); };
    PairBits const rotation = apart(0) | (apart(2) & first) | apart(4) | (apart(6) & first) | apart(8) | (apart(10) & first);
    PairBits const lastRow = apart(12) | apart(14);
    return {(rotation[0] | rotation[1]) == 0, (lastRow[0] | lastRow[1]) == 0};
}


inline bool FiniteTranslation(MIRE_TransformMatrix const& m)
{
    return std::isfinite(m[3]) && std::isfinite(m[7]) && std::isfinite(m[11]);
}

/// Whether m has the rotation and last row of checked, a matrix that passed ExpectRigid, bit for bit,
/// and a finite translation: then m is rigid too.
inline bool RigidLike(MIRE_TransformMatrix const& m, MIRE_TransformMatrix const& checked)
{
    SameBits const same = CompareBits(m, checked);
    return same.rotation && same.lastRow && FiniteTranslation(m);
}

[[gnu::noinline]] void ExpectRigid(MIRE_TransformMatrix const& m, const char* call)
{
    bool ok = std::all_of(m.values.begin(), m.values.end(), [](double v) { return std::isfinite(v); });
    ok = ok && m[12] == 0.0 && m[13] == 0.0 && m[14] == 0.0 && m[15] == 1.0;
    if (ok) {
        Eigen::Matrix3d const R = ToPlacement(m).linear();
        ok = (R * R.transpose() - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff() <= 1e-6 && R.determinant() > 0.0;
    }
    if (!ok)
        ERROR_raise(__FILE__, __LINE__, kBadArgument,
                    "%s: the placement %s is not a rigid motion (finite, orthonormal rotation, last row 0 0 0 1).",
                    call, MatrixText(m).c_str());
}

// ---- Building a shape from a facet list ------------------------------------------------------------

struct VertexKey {
    double x, y, z;
    bool operator==(VertexKey const& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct VertexKeyHash {
    std::size_t operator()(VertexKey const& k) const
    {
        std::uint64_t bits[3];
        std::memcpy(&bits[0], &k.x, 8);
        std::memcpy(&bits[1], &k.y, 8);
        std::memcpy(&bits[2], &k.z, 8);
        std::uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull;
        h ^= bits[1] + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= bits[2] + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

int FindRoot(std::vector<int>& parent, int i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

std::shared_ptr<Shape const> BuildShape(MIRE_Facet_s const& facets)
{
    auto shape = std::make_shared<Shape>();

    // Weld vertices that share their coordinates (adding 0.0 turns -0.0 into 0.0), so that the edge
    // count below sees the faces of a faceted solid as one surface.
    std::unordered_map<VertexKey, int, VertexKeyHash> welded;
    std::vector<int> weldedIndex(static_cast<std::size_t>(facets.vertexCount));
    std::vector<Vector3> points;
    for (int i = 0; i < facets.vertexCount; ++i) {
        double const* v = facets.vertices + 3 * i;
        VertexKey key{v[0] + 0.0, v[1] + 0.0, v[2] + 0.0};
        auto [found, added] = welded.emplace(key, static_cast<int>(points.size()));
        if (added)
            points.emplace_back(key.x, key.y, key.z);
        weldedIndex[i] = found->second;
    }

    // Drop triangles of zero area: FCL's bounding-volume fit runs a Jacobi eigen solver on each
    // triangle's covariance and prints "too many iterations in Jacobi transform" on degenerate ones.
    std::vector<fcl::Triangle> triangles;
    triangles.reserve(static_cast<std::size_t>(facets.count));
    for (int t = 0; t < facets.count; ++t) {
        std::int32_t const* tri = facets.triangles + 3 * t;
        int const i0 = weldedIndex[tri[0]], i1 = weldedIndex[tri[1]], i2 = weldedIndex[tri[2]];
        if (i0 == i1 || i1 == i2 || i0 == i2)
            continue;
        Vector3 const e1 = points[i1] - points[i0];
        Vector3 const e2 = points[i2] - points[i0];
        if (e1.cross(e2).norm() <= 1e-10 * e1.norm() * e2.norm())
            continue;
        triangles.emplace_back(i0, i1, i2);
    }
    if (triangles.empty())
        return shape;

    // Keep only the vertices that a surviving triangle uses.
    std::vector<int> compact(points.size(), -1);
    std::vector<Vector3> used;
    for (fcl::Triangle& tri : triangles) {
        for (int k = 0; k < 3; ++k) {
            int& index = compact[tri[k]];
            if (index < 0) {
                index = static_cast<int>(used.size());
                used.push_back(points[tri[k]]);
            }
            tri[k] = static_cast<std::size_t>(index);
        }
    }

    // Closed when every edge is shared by exactly two triangles; shells by connectivity.
    std::unordered_map<std::uint64_t, int> edgeUses;
    edgeUses.reserve(triangles.size() * 2);
    std::vector<int> parent(used.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (fcl::Triangle const& tri : triangles) {
        for (int k = 0; k < 3; ++k) {
            std::uint64_t const u = tri[k], v = tri[(k + 1) % 3];
            ++edgeUses[std::min(u, v) << 32 | std::max(u, v)];
            int const ru = FindRoot(parent, static_cast<int>(u)), rv = FindRoot(parent, static_cast<int>(v));
            if (ru != rv)
                parent[ru] = rv;
        }
    }
    shape->closed = std::all_of(edgeUses.begin(), edgeUses.end(), [](auto const& e) { return e.second == 2; });

    std::unordered_map<int, std::size_t> shellOfRoot;
    for (std::size_t i = 0; i < used.size(); ++i) {
        int const root = FindRoot(parent, static_cast<int>(i));
        auto [found, added] = shellOfRoot.emplace(root, shape->shells.size());
        if (added)
            shape->shells.push_back(Shell{used[i], Box{}});
        shape->shells[found->second].box.Add(used[i]);
        shape->box.Add(used[i]);
    }

    auto bvh = std::make_shared<Mesh>();
    bvh->beginModel(static_cast<int>(triangles.size()), static_cast<int>(used.size()));
    bvh->addSubModel(used, triangles);
    bvh->endModel();
    bvh->computeLocalAABB();
    shape->bvh = std::move(bvh);
    return shape;
}

/// The shapes built last, with the vertices and triangles they were built from (all that BuildShape
/// reads), newest first: a list made again with the same data, as when the same bodies are faceted anew
/// for each cam probe, takes the shape built before. Bounded by the triangles they hold.
struct BuiltShape {
    std::vector<double> vertices;
    std::vector<std::int32_t> triangles;
    std::shared_ptr<Shape const> shape;
};
constexpr std::size_t kBuiltShapesKept = 8;
constexpr std::size_t kBuiltTrianglesKept = 200000;
std::deque<BuiltShape> g_builtShapes;

template <class T>
bool SameData(std::vector<T> const& kept, T const* data, std::size_t count)
{
    return kept.size() == count && (count == 0 || std::memcmp(kept.data(), data, count * sizeof(T)) == 0);
}

std::shared_ptr<Shape const> KeptOrBuiltShape(MIRE_Facet_s const& facets)
{
    std::size_t const vertexDoubles = 3 * static_cast<std::size_t>(facets.vertexCount);
    std::size_t const indexCount = 3 * static_cast<std::size_t>(facets.count);
    for (BuiltShape const& built : g_builtShapes)
        if (SameData(built.vertices, facets.vertices, vertexDoubles) &&
            SameData(built.triangles, facets.triangles, indexCount))
            return built.shape;
    std::shared_ptr<Shape const> shape = BuildShape(facets);
    if (static_cast<std::size_t>(facets.count) > kBuiltTrianglesKept)
        return shape;
    BuiltShape& built = g_builtShapes.emplace_front();
    built.vertices.assign(facets.vertices, facets.vertices + vertexDoubles);
    built.triangles.assign(facets.triangles, facets.triangles + indexCount);
    built.shape = shape;
    std::size_t triangles = 0;
    std::size_t kept = 0;
    while (kept < g_builtShapes.size() && kept < kBuiltShapesKept &&
           triangles + g_builtShapes[kept].triangles.size() / 3 <= kBuiltTrianglesKept)
        triangles += g_builtShapes[kept++].triangles.size() / 3;
    g_builtShapes.resize(kept);
    return shape;
}

// ---- Queries -----------------------------------------------------------------------------------------

/// Whether the point (in the shape's coordinates) lies inside the closed shape, by the parity of the
/// crossings of a ray. A ray that passes too near an edge, a vertex or the point itself is ambiguous
/// and another direction is tried.
bool PointInside(Shape const& shape, Vector3 const& point)
{
    if (!shape.box.Contains(Box{point, point}, 0.0))
        return false;
    static Vector3 const directions[] = {
        Vector3(0.5773502691896258, 0.5773502691896257, 0.5773502691896259).normalized(),
        Vector3(-0.2672612419124244, 0.8017837257372732, 0.5345224838248488).normalized(),
        Vector3(0.8164965809277260, -0.4082482904638631, 0.4082482904638629).normalized(),
        Vector3(-0.3015113445777636, -0.3015113445777637, 0.9045340337332909).normalized(),
        Vector3(0.6963106238227914, 0.1740776559556978, -0.6963106238227915).normalized(),
    };
    Mesh const& mesh = *shape.bvh;
    double const scale = (shape.box.hi - shape.box.lo).norm();
    double const edgeSlack = 1e-9;
    bool inside = false;
    for (Vector3 const& direction : directions) {
        ++g_statistics.containmentTests;
        int crossings = 0;
        bool ambiguous = false;
        for (int t = 0; t < mesh.num_tris && !ambiguous; ++t) {
            fcl::Triangle const& tri = mesh.tri_indices[t];
            Vector3 const& v0 = mesh.vertices[tri[0]];
            Vector3 const e1 = mesh.vertices[tri[1]] - v0;
            Vector3 const e2 = mesh.vertices[tri[2]] - v0;
            Vector3 const p = direction.cross(e2);
            double const det = e1.dot(p);
            if (std::abs(det) <= 1e-12 * e1.norm() * e2.norm())
                continue;  // the ray runs parallel to the triangle
            Vector3 const s = point - v0;
            double const u = s.dot(p) / det;
            if (u < -edgeSlack || u > 1.0 + edgeSlack)
                continue;
            Vector3 const q = s.cross(e1);
            double const v = direction.dot(q) / det;
            if (v < -edgeSlack || u + v > 1.0 + edgeSlack)
                continue;
            double const along = e2.dot(q) / det;
            if (along < -edgeSlack * scale)
                continue;
            if (u < edgeSlack || v < edgeSlack || u + v > 1.0 - edgeSlack || along < edgeSlack * scale)
                ambiguous = true;
            else
                ++crossings;
        }
        inside = crossings % 2 == 1;
        if (!ambiguous)
            break;
    }
    return inside;
}

[[noreturn]] void RaiseQueryFailure(const char* query, Pair const& pair, std::exception const& caught)
{
    ComponentEntry const& a = g_components[pair.a];
    ComponentEntry const& b = g_components[pair.b];
    ERROR_raise(__FILE__, __LINE__, kQueryFailed,
                "The %s query of the pair of components %d and %d failed at the placements %s and %s: %s", query,
                a.id, b.id, MatrixText(a.matrix).c_str(), MatrixText(b.matrix).c_str(), caught.what());
}

bool SurfacesMeet(Pair const& pair, Mesh const* ma, Mesh const* mb)
{
    ++g_statistics.collideQueries;
    // One contact is enough and its details are not wanted: FCL then stops at the first one.
    static fcl::CollisionRequestd const request(1, false);
    // A result holds its contacts and cost sources only: cleared, it is a new one, and its contact list
    // keeps its storage from query to query (one thread, and no query calls back here).
    static fcl::CollisionResultd result;
    result.clear();
    try {
        fcl::collide(ma, g_components[pair.a].placement, mb, g_components[pair.b].placement, request, result);
    } catch (std::exception const& caught) {
        RaiseQueryFailure("intersection", pair, caught);
    }
    return result.isCollision();
}

/// Whether a shell of the inner geometry lies inside the outer one. Called only when their surfaces do
/// not meet, so a shell is either wholly inside or wholly outside and one point tells which. No box test
/// comes first: the box of a turned shell is wider than the shell, so it can stick out of the outer box
/// while the shell lies inside; the point test starts by checking the outer shape's own box.
bool ShellInside(Geometry const& outer, Placement const& X_WO, Geometry const& inner, Placement const& X_WI)
{
    if (!outer.HasInside())
        return false;
    Placement const X_OI = X_WO.inverse(Eigen::Isometry) * X_WI;
    for (Shell const& shell : inner.shape->shells) {
        if (PointInside(*outer.shape, X_OI * shell.point))
            return true;
    }
    return false;
}

double Separation(Pair const& pair, Mesh const* ma, Mesh const* mb)
{
    ++g_statistics.distanceQueries;
    fcl::DistanceRequestd const request;
    fcl::DistanceResultd result;
    try {
        fcl::distance(ma, g_components[pair.a].placement, mb, g_components[pair.b].placement, request, result);
    } catch (std::exception const& caught) {
        RaiseQueryFailure("distance", pair, caught);
    }
    // Only asked for bodies whose surfaces do not meet, so a negative value is rounding.
    return std::max(result.min_distance, 0.0);
}

/// The rest of Compute for a pair whose components' boxes are within reach: the geometries' boxes,
/// then the queries.
[[gnu::noinline]] void ComputeWithinReach(Pair& pair, ComponentEntry const& a, ComponentEntry const& b)
{
    struct Candidate {
        GeometryBox const* ga;
        GeometryBox const* gb;
        double gap;
    };
    // Kept from pair to pair (one thread, and no query calls back here): no allocation per pair.
    static std::vector<Candidate> candidates;
    candidates.clear();
    for (GeometryBox const& ga : a.geometryBoxes) {
        if (ga.placed.Empty())
            continue;
        for (GeometryBox const& gb : b.geometryBoxes) {
            if (gb.placed.Empty())
                continue;
            double const gap = ga.placed.Gap(gb.placed);
            if (WithinReach(gap, pair.clearance))
                candidates.push_back({&ga, &gb, gap});
        }
    }
    for (Candidate const& c : candidates) {
        if (c.gap <= 0.0 && SurfacesMeet(pair, c.ga->bvh, c.gb->bvh)) {
            pair.colliding = true;
            return;
        }
    }
    // FCL sees surfaces only: a body wholly inside another touches none of its triangles.
    for (Candidate const& c : candidates) {
        if (c.gap <= 0.0 && (ShellInside(*c.gb->geometry, b.placement, *c.ga->geometry, a.placement) ||
                             ShellInside(*c.ga->geometry, a.placement, *c.gb->geometry, b.placement))) {
            pair.colliding = true;
            return;
        }
    }
    if (pair.clearance > 0.0) {
        double nearest = std::numeric_limits<double>::infinity();
        for (Candidate const& c : candidates) {
            if (c.gap < std::min(nearest, pair.clearance))
                nearest = std::min(nearest, Separation(pair, c.ga->bvh, c.gb->bvh));
        }
        if (nearest < pair.clearance) {
            pair.colliding = true;
            pair.distance = nearest;
        }
    }
}

/// The first half of a pair's result: cleared, then the box test of its components a and b. True when
/// their boxes are within reach, so that the pair's queries (ComputeWithinReach) decide it; a component
/// paired with itself never collides.
[[gnu::always_inline]] inline bool ClearAndTestBoxes(Pair& pair, ComponentEntry& a, ComponentEntry& b)
{
    pair.colliding = false;
    pair.distance = 0.0;
    if (pair.a == pair.b)
        return false;
    RefreshBoxes(a);
    RefreshBoxes(b);
    return !a.box.Empty() && !b.box.Empty() && WithinReach(a.box.Gap(b.box), pair.clearance);
}

/// The pair's result at its components' placements. Most pairs of a step are apart: their box test is
/// done inline.
inline void Compute(Pair& pair)
{
    ComponentEntry& a = g_components[pair.a];
    ComponentEntry& b = g_components[pair.b];
    if (ClearAndTestBoxes(pair, a, b))
        ComputeWithinReach(pair, a, b);
}

/// Evaluates the model's pairs one after the other, each with its queries. A query that fails leaves
/// the pair and the pairs behind it stale (the pair's stamps are 0 while it is computed).
void EvaluateInOrder(Model& model)
{
    for (std::size_t i = 0; i < model.pairs.size(); ++i) {
        Pair& pair = model.pairs[i];
        std::uint64_t const stampA = g_components[pair.a].stamp;
        std::uint64_t const stampB = g_components[pair.b].stamp;
        if (pair.stampA != stampA || pair.stampB != stampB) {
            ++g_statistics.pairEvaluations;
            pair.stampA = pair.stampB = 0;
            Compute(pair);
            pair.stampA = stampA;
            pair.stampB = stampB;
        }
        if (pair.colliding) {
            model.collisions.push_back(i);
            if (model.mode == MIRE_COLL_MODE_FIRST_HIT)
                break;
        }
    }
}

// ---- Evaluating many pairs: the box tests first, then the queries -----------------------------------
//
// The queries of a large model read meshes that are mostly out of the caches, and a query walks its
// bounding-volume trees node after node, so one query waits on memory after the other. With the pairs
// within reach known first, the data of the next queries is fetched while a query runs. The result of
// every pair, the collision list, the statistics and the pairs left stale by a failing query are those
// of EvaluateInOrder.

/// Models with fewer pairs are evaluated in order: their meshes stay in the caches from step to step, so
/// fetching ahead gains nothing and costs a little (2-3% of the evaluation of a hundred pairs of boxes,
/// nothing either way at a thousand; at ten thousand the evaluation takes a sixth less).
constexpr std::size_t kPairsEvaluatedAhead = 512;

/// A stale pair: its result is complete (and its stamps set) only when it is committed, in pair order.
struct StalePair {
    std::uint32_t index;
    bool withinReach;  // its queries are still to be run
    std::uint64_t stampA;
    std::uint64_t stampB;
};

constexpr std::size_t kLineBytes = 64;
// Fetched ahead of a pair's queries, for each of the first kGeometriesFetched geometries of both
// components: the mesh object, the part of the top kNodesFetched nodes of its tree that the overlap test
// reads (the root and its children: every query starts there), and the first kArrayBytesFetched bytes of
// its triangles and vertices (all of them for a small mesh). Fetching the whole tree of a small mesh
// was slower: the fetches then wait on memory themselves, longer than the queries did for the nodes.
constexpr std::size_t kGeometriesFetched = 4;
constexpr int kNodesFetched = 3;
constexpr std::size_t kArrayBytesFetched = 1024;

[[gnu::always_inline]] inline void FetchLines(void const* data, std::size_t bytes)
{
    auto const begin = reinterpret_cast<std::uintptr_t>(data) & ~(kLineBytes - 1);
    auto const end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    for (std::uintptr_t line = begin; line < end; line += kLineBytes)
        __builtin_prefetch(reinterpret_cast<void const*>(line));
}

/// The component's lines that the queries read: its placement and its geometry boxes' array.
[[gnu::always_inline]] inline void FetchComponent(ComponentEntry const& component)
{
    FetchLines(&component.placement, sizeof component.placement);
    __builtin_prefetch(&component.geometryBoxes);
}

[[gnu::always_inline]] inline void FetchGeometryBoxes(ComponentEntry const& component)
{
    std::size_t const count = std::min(component.geometryBoxes.size(), kGeometriesFetched);
    FetchLines(component.geometryBoxes.data(), count * sizeof(GeometryBox));
}

[[gnu::always_inline]] inline void FetchMeshes(ComponentEntry const& component)
{
    std::size_t const count = std::min(component.geometryBoxes.size(), kGeometriesFetched);
    for (std::size_t g = 0; g < count; ++g) {
        GeometryBox const& entry = component.geometryBoxes[g];
        if (!entry.bvh)
            continue;
        FetchLines(entry.bvh, sizeof(Mesh));
        MeshArrays const& arrays = entry.arrays;
        for (int n = 0; n < std::min(arrays.nodeCount, kNodesFetched); ++n) {
            auto const& node = arrays.nodes[n];
            FetchLines(&node, static_cast<std::size_t>(reinterpret_cast<char const*>(&node.bv.obb + 1) -
                                                       reinterpret_cast<char const*>(&node)));
        }
        FetchLines(arrays.triangles.first, std::min(arrays.triangles.second, kArrayBytesFetched));
        FetchLines(arrays.vertices.first, std::min(arrays.vertices.second, kArrayBytesFetched));
    }
}

/// Stale pairs by index, their stamps, and which of them are within reach, kept from model to model
/// (one thread, and no query calls back here).
std::vector<StalePair> g_stalePairs;
std::vector<std::uint32_t> g_pairsWithinReach;

[[gnu::noinline]] void EvaluateWithinReachLast(Model& model)
{
    std::vector<StalePair>& stale = g_stalePairs;
    std::vector<std::uint32_t>& withinReach = g_pairsWithinReach;
    stale.clear();
    withinReach.clear();
    // The box tests. The list takes every pair that collides or may: those within reach leave it after
    // their queries if they do not.
    for (std::size_t i = 0; i < model.pairs.size(); ++i) {
        Pair& pair = model.pairs[i];
        ComponentEntry& a = g_components[pair.a];
        ComponentEntry& b = g_components[pair.b];
        if (pair.stampA != a.stamp || pair.stampB != b.stamp) {
            // Written in place, field by field: an entry built aside and copied would be read in pieces
            // other than those it was just written in, and wait for them.
            StalePair& entry = stale.emplace_back();
            entry.index = static_cast<std::uint32_t>(i);
            entry.stampA = a.stamp;
            entry.stampB = b.stamp;
            pair.stampA = pair.stampB = 0;
            bool const within = ClearAndTestBoxes(pair, a, b);
            entry.withinReach = within;
            if (within) {
                withinReach.push_back(entry.index);
                model.collisions.push_back(i);
            }
        } else if (pair.colliding) {
            model.collisions.push_back(i);
        }
    }
    // The queries, in pair order, the data of the pairs ahead fetched in stages: each stage reads what
    // the one before fetched.
    constexpr std::size_t kAhead = 3;
    auto const fetch = [&](std::size_t at, auto const& stage) {
        if (at < withinReach.size()) {
            Pair const& pair = model.pairs[withinReach[at]];
            stage(g_components[pair.a]);
            stage(g_components[pair.b]);
        }
    };
    for (std::size_t at = 0; at < 3 * kAhead; ++at) {
        fetch(at, FetchComponent);
        if (at < 2 * kAhead)
            fetch(at, FetchGeometryBoxes);
        if (at < kAhead)
            fetch(at, FetchMeshes);
    }
    std::size_t next = 0;  // the first pair within reach whose queries are still to be run
    for (StalePair const& entry : stale) {
        Pair& pair = model.pairs[entry.index];
        ++g_statistics.pairEvaluations;
        if (entry.withinReach) {
            fetch(next + 3 * kAhead, FetchComponent);
            fetch(next + 2 * kAhead, FetchGeometryBoxes);
            fetch(next + kAhead, FetchMeshes);
            ++next;
            ComputeWithinReach(pair, g_components[pair.a], g_components[pair.b]);
        }
        pair.stampA = entry.stampA;
        pair.stampB = entry.stampB;
    }
    std::erase_if(model.collisions, [&](std::size_t i) { return !model.pairs[i].colliding; });
}

void Evaluate(Model& model)
{
    if (!model.dirty && model.listStamp == g_nextStamp)
        return;
    model.collisions.clear();
    try {
        if (model.mode == MIRE_COLL_MODE_FIRST_HIT || model.pairs.size() < kPairsEvaluatedAhead)
            EvaluateInOrder(model);
        else
            EvaluateWithinReachLast(model);
    } catch (...) {
        model.collisions.clear();
        throw;
    }
    model.dirty = false;
    model.listStamp = g_nextStamp;
}

// ---- Releasing ---------------------------------------------------------------------------------------

void Release(Model* model)
{
    for (Pair const& pair : model->pairs) {
        EraseOne(g_components[pair.a].models, model);
        EraseOne(g_components[pair.b].models, model);
    }
    delete model;
}

void Release(std::uint32_t index)
{
    ComponentEntry& component = g_components[index];
    if (component.pendingAt >= 0)
        g_moved[static_cast<std::size_t>(component.pendingAt)].component = kNoComponent;
    for (Geometry* geometry : component.geometries)
        EraseOne(geometry->components, index);
    std::vector<Model*> models = component.models;
    std::sort(models.begin(), models.end());
    models.erase(std::unique(models.begin(), models.end()), models.end());
    for (Model* model : models) {
        auto& pairs = model->pairs;
        for (auto it = pairs.begin(); it != pairs.end();) {
            if (it->a == index || it->b == index) {
                std::uint32_t const other = it->a == index ? it->b : it->a;
                if (other != index)
                    EraseOne(g_components[other].models, model);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
        model->dirty = true;
    }
    component = ComponentEntry{};
    g_freeComponents.push_back(index);
}

void Release(Geometry* geometry)
{
    for (std::uint32_t index : geometry->components) {
        ComponentEntry& component = g_components[index];
        EraseOne(component.geometries, geometry);
        ShapesChanged(component);
    }
    delete geometry;
}

}  // namespace

// ---- The calls -----------------------------------------------------------------------------------------

void MIRE_InitLib()
{
    ++g_initCount;
}

void MIRE_CloseLib() noexcept
{
    if (ERROR_NEVER(g_initCount == 0))
        return;
    --g_initCount;
}

MIRE_Handle_t MIRE_CreateCollModel()
{
    ExpectInitialised("MIRE_CreateCollModel");
    auto model = std::make_unique<Model>();
    MIRE_Handle_t const handle = g_handles.Acquire(Kind::Model, model.get(), 0);
    model.release();
    return handle;
}

void MIRE_SetCollisionMode(MIRE_Handle_t handle, int mode)
{
    Model* model = ExpectModel(handle, "MIRE_SetCollisionMode");
    if (mode != MIRE_COLL_MODE_ALL_PAIRS && mode != MIRE_COLL_MODE_FIRST_HIT)
        ERROR_raise(__FILE__, __LINE__, kBadArgument, "MIRE_SetCollisionMode: unknown collision mode %d.", mode);
    model->mode = mode;
    model->dirty = true;
}

MIRE_Handle_t MIRE_CreateComp()
{
    ExpectInitialised("MIRE_CreateComp");
    std::uint32_t index = 0;
    if (!g_freeComponents.empty()) {
        index = g_freeComponents.back();
        g_freeComponents.pop_back();
    } else {
        index = static_cast<std::uint32_t>(g_components.size());
        g_components.emplace_back();
    }
    g_components[index].stamp = g_nextStamp++;
    return g_handles.Acquire(Kind::Component, nullptr, index);
}

void MIRE_SetCompID(MIRE_Handle_t handle, int id)
{
    g_components[ExpectComponent(handle, "MIRE_SetCompID")].id = id;
}

MIRE_Handle_t MIRE_CreateGeom()
{
    ExpectInitialised("MIRE_CreateGeom");
    auto geometry = std::make_unique<Geometry>();
    MIRE_Handle_t const handle = g_handles.Acquire(Kind::Geometry, geometry.get(), 0);
    geometry.release();
    return handle;
}

void MIRE_SetFacets(MIRE_Handle_t handle, MIRE_Facet_s const* facets)
{
    Geometry* geometry = ExpectGeometry(handle, "MIRE_SetFacets");
    if (facets == nullptr)
        ERROR_raise(__FILE__, __LINE__, kBadArgument, "MIRE_SetFacets: the facet list is null.");
    if (g_facetLists.count(facets) == 0)
        ERROR_raise(__FILE__, __LINE__, kBadArgument,
                    "MIRE_SetFacets: %p is not a live facet list made by MIRE_CreateFacets.",
                    static_cast<void const*>(facets));
    std::shared_ptr<Shape const> shape = g_shapes[facets].lock();
    if (!shape) {
        shape = KeptOrBuiltShape(*facets);
        g_shapes[facets] = shape;
    }
    geometry->shape = std::move(shape);
    for (std::uint32_t index : geometry->components)
        ShapesChanged(g_components[index]);
}

void MIRE_SetGeomType(MIRE_Handle_t handle, int type)
{
    Geometry* geometry = ExpectGeometry(handle, "MIRE_SetGeomType");
    geometry->type = type;
    for (std::uint32_t index : geometry->components)
        Touch(g_components[index]);
}

void MIRE_AddCompGeom(MIRE_Handle_t componentHandle, MIRE_Handle_t geometryHandle)
{
    std::uint32_t const index = ExpectComponent(componentHandle, "MIRE_AddCompGeom");
    Geometry* geometry = ExpectGeometry(geometryHandle, "MIRE_AddCompGeom");
    ComponentEntry& component = g_components[index];
    if (std::find(component.geometries.begin(), component.geometries.end(), geometry) != component.geometries.end())
        ERROR_raise(__FILE__, __LINE__, kBadArgument,
                    "MIRE_AddCompGeom: the geometry %p is already part of the component %d.",
                    static_cast<void*>(geometryHandle), component.id);
    component.geometries.push_back(geometry);
    geometry->components.push_back(index);
    ShapesChanged(component);
}

void MIRE_AddCollisionPair(MIRE_Handle_t modelHandle, MIRE_Handle_t handleA, MIRE_Handle_t handleB, double clearance)
{
    Model* model = ExpectModel(modelHandle, "MIRE_AddCollisionPair");
    std::uint32_t const a = ExpectComponent(handleA, "MIRE_AddCollisionPair", "first component");
    std::uint32_t const b = ExpectComponent(handleB, "MIRE_AddCollisionPair", "second component");
    if (!std::isfinite(clearance) || clearance < 0.0)
        ERROR_raise(__FILE__, __LINE__, kBadArgument,
                    "MIRE_AddCollisionPair: the clearance %.17g of the pair of components %d and %d is not a "
                    "finite length of 0 or more.",
                    clearance, g_components[a].id, g_components[b].id);
    model->pairs.push_back(Pair{a, b, clearance});
    g_components[a].models.push_back(model);
    g_components[b].models.push_back(model);
    model->dirty = true;
}

void MIRE_RemoveCollisionPair(MIRE_Handle_t modelHandle, MIRE_Handle_t handleA, MIRE_Handle_t handleB)
{
    Model* model = ExpectModel(modelHandle, "MIRE_RemoveCollisionPair");
    std::uint32_t const a = ExpectComponent(handleA, "MIRE_RemoveCollisionPair", "first component");
    std::uint32_t const b = ExpectComponent(handleB, "MIRE_RemoveCollisionPair", "second component");
    auto found = std::find_if(model->pairs.begin(), model->pairs.end(),
                              [&](Pair const& pair) { return pair.a == a && pair.b == b; });
    if (found == model->pairs.end())
        return;
    model->pairs.erase(found);
    EraseOne(g_components[a].models, model);
    EraseOne(g_components[b].models, model);
    model->dirty = true;
}

void MIRE_StartMove()
{
    g_moveOpen = true;
}

namespace {

/// The move's translation, two elements at a time, as the update reads it.
inline void StoreTranslation(Move& move, MIRE_TransformMatrix const& matrix)
{
    double const first[2] = {matrix[3], matrix[7]};
    double const second[2] = {matrix[11], 0.0};
    std::memcpy(&move.translation[0], first, sizeof first);
    std::memcpy(&move.translation[2], second, sizeof second);
}

/// MIRE_MoveLinearAbs past its usual case: the checks and the pending entry in full.
[[gnu::noinline]] void MoveLinearAbs(std::uint32_t index, MIRE_TransformMatrix const& matrix, SameBits same)
{
    ComponentEntry& component = g_components[index];
    Move* const pending = component.pendingAt >= 0 ? &g_moved[static_cast<std::size_t>(component.pendingAt)] : nullptr;
    bool const heldRotation = same.rotation;
    bool const alongHeld = same.rotation && same.lastRow;
    if (!(FiniteTranslation(matrix) && (alongHeld || (pending && !pending->alongHeld && RigidLike(matrix, pending->matrix)))))
        ExpectRigid(matrix, "MIRE_MoveLinearAbs");
    Move* move = pending;
    if (move == nullptr) {
        if (g_movedCount == g_moved.size())
            g_moved.emplace_back();
        component.pendingAt = static_cast<std::int32_t>(g_movedCount);
        move = &g_moved[g_movedCount++];
        move->component = index;
    }
    move->heldRotation = heldRotation;
    move->alongHeld = alongHeld;
    if (!alongHeld)
        move->matrix = matrix;
    StoreTranslation(*move, matrix);
}

}  // namespace

void MIRE_MoveLinearAbs(MIRE_Handle_t handle, MIRE_TransformMatrix const& matrix)
{
    std::uint32_t const index = ExpectComponent(handle, "MIRE_MoveLinearAbs");
    ExpectMoveOpen("MIRE_MoveLinearAbs");
    ComponentEntry& component = g_components[index];
    // A component mostly moves along or about an axis it has moved along before: a matrix with the
    // rotation and last row of the placement it holds (or of the one pending) needs only its translation
    // checked. (A pending move along the held placement has the held rotation and last row.)
    SameBits const same = CompareBits(matrix, component.matrix);
    // The usual case, a first move of the component in this update along the placement it holds with a
    // finite translation, into an entry kept from earlier moves; the rest out of line, as in it.
    if (same.rotation && same.lastRow && component.pendingAt < 0 && FiniteTranslation(matrix) &&
        g_movedCount < g_moved.size()) [[likely]] {
        component.pendingAt = static_cast<std::int32_t>(g_movedCount);
        Move& move = g_moved[g_movedCount++];
        move.component = index;
        move.heldRotation = true;
        move.alongHeld = true;
        StoreTranslation(move, matrix);
        return;
    }
    MoveLinearAbs(index, matrix, same);
}

namespace {

/// A move along the held placement taken: the translation written into the held placement (two elements
/// at a time into the last column, as the queries read it) and the component touched; with its shapes
/// read, its boxes are placed now, from the translation at hand, as the next evaluation would place them
/// (their half extents and turned centres stay). Nothing when the translation is the held one.
[[gnu::always_inline]] inline void MoveAlong(ComponentEntry& component, double x, double y, double z)
{
    MIRE_TransformMatrix& held = component.matrix;
    if (x == held[3] && y == held[7] && z == held[11])
        return;
    held[3] = x;
    held[7] = y;
    held[11] = z;
    double* const last = component.placement.matrix().col(3).data();
    double const first[2] = {x, y};
    double const second[2] = {z, last[3]};
    std::memcpy(last, first, sizeof first);
    std::memcpy(last + 2, second, sizeof second);
    Touch(component);
    if (component.shapesKnown && component.halvesTurn == component.turn)
        PlaceBoxesAt(component, Vector3(x, y, z));
}

/// MIRE_Update of the pending moves in general.
[[gnu::noinline]] void TakeMoves(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        Move const& move = g_moved[i];
        if (move.component == kNoComponent)
            continue;
        ComponentEntry& component = g_components[move.component];
        component.pendingAt = -1;
        MIRE_TransformMatrix const& m = move.matrix;
        MIRE_TransformMatrix& held = component.matrix;
        // A component placed where it already was (==, element by element) keeps its stamp, and its pairs
        // their results. Rotations of the same bits are equal (neither holds a NaN: both are rigid), and
        // so are the last rows of two rigid placements, so then only the translations are compared.
        // (A move along the held placement wrote only the translation: the rest of its matrix is stale.)
        double const x = move.translation[0];
        double const y = move.translation[1];
        double const z = move.translation[2];
        if (move.alongHeld) {
            MoveAlong(component, x, y, z);
            continue;
        }
        bool const turned = !move.heldRotation;
        if (turned ? m == held : x == held[3] && y == held[7] && z == held[11])
            continue;
        if (!turned) {
            // The held rotation with another last row (zeros of the other sign): the held matrix takes the
            // move's last row, then its translation along (so that it holds the move's doubles).
            std::copy(m.values.begin() + 12, m.values.end(), held.values.begin() + 12);
            MoveAlong(component, x, y, z);
            continue;
        }
        held = m;
        component.placement = ToPlacement(m);
        ++component.turn;
        Touch(component);
    }
}

}  // namespace

void MIRE_Update()
{
    ExpectMoveOpen("MIRE_Update");
    std::size_t const count = g_movedCount;
    g_movedCount = 0;
    // The usual update, one move along the held placement, without the loop.
    if (count == 1 && g_moved[0].alongHeld && g_moved[0].component != kNoComponent) [[likely]] {
        Move const& move = g_moved[0];
        ComponentEntry& component = g_components[move.component];
        component.pendingAt = -1;
        MoveAlong(component, move.translation[0], move.translation[1], move.translation[2]);
        return;
    }
    TakeMoves(count);
}

void MIRE_EndMove()
{
    ExpectMoveOpen("MIRE_EndMove");
    g_moveOpen = false;
}

int MIRE_GetCollisionCount(MIRE_Handle_t handle)
{
    Model* model = ExpectModel(handle, "MIRE_GetCollisionCount");
    Evaluate(*model);
    return static_cast<int>(model->collisions.size());
}

double MIRE_GetCollision(MIRE_Handle_t handle, int index, int* idA, int* idB)
{
    Model* model = ExpectModel(handle, "MIRE_GetCollision");
    if (idA == nullptr || idB == nullptr)
        ERROR_raise(__FILE__, __LINE__, kBadArgument, "MIRE_GetCollision: an id output is null.");
    Evaluate(*model);
    int const count = static_cast<int>(model->collisions.size());
    if (index < 1 || index > count)
        ERROR_raise(__FILE__, __LINE__, kBadArgument,
                    "MIRE_GetCollision: index %d is out of range; the model has %d collisions (1 to %d).", index,
                    count, count);
    Pair const& pair = model->pairs[model->collisions[static_cast<std::size_t>(index - 1)]];
    *idA = g_components[pair.a].id;
    *idB = g_components[pair.b].id;
    return pair.distance;
}

void MIRE_DeleteObject(MIRE_Handle_t handle) noexcept
{
    if (handle == nullptr)
        return;
    MIRE_Object_s* const record = g_handles.Find(handle);
    if (ERROR_NEVER(record == nullptr))
        return;
    MIRE_Object_s const released = *record;
    g_handles.Release(record);
    switch (released.kind) {
    case Kind::Model: Release(static_cast<Model*>(released.object)); break;
    case Kind::Component: Release(released.index); break;
    case Kind::Geometry: Release(static_cast<Geometry*>(released.object)); break;
    }
}

MIRE_Facet_s* MIRE_CreateFacets(int vertexCount, double const* vertices, int triangleCount,
                                std::int32_t const* triangles, double const* normals)
{
    if (vertexCount < 0 || triangleCount < 0)
        ERROR_raise(__FILE__, __LINE__, kBadArgument, "MIRE_CreateFacets: negative counts (%d vertices, %d triangles).",
                    vertexCount, triangleCount);
    if ((vertexCount > 0 && vertices == nullptr) || (triangleCount > 0 && triangles == nullptr))
        ERROR_raise(__FILE__, __LINE__, kBadArgument, "MIRE_CreateFacets: a vertex or triangle array is null.");
    for (int i = 0; i < 3 * vertexCount; ++i) {
        if (!std::isfinite(vertices[i]))
            ERROR_raise(__FILE__, __LINE__, kBadArgument, "MIRE_CreateFacets: vertex %d has a coordinate that is not finite.",
                        i / 3);
    }
    for (int i = 0; i < 3 * triangleCount; ++i) {
        if (triangles[i] < 0 || triangles[i] >= vertexCount)
            ERROR_raise(__FILE__, __LINE__, kBadArgument,
                        "MIRE_CreateFacets: triangle %d names vertex %d; there are %d vertices.", i / 3,
                        static_cast<int>(triangles[i]), vertexCount);
    }

    // One allocation: the header, then the doubles (vertices, normals), then the indices.
    std::size_t const vertexDoubles = 3 * static_cast<std::size_t>(vertexCount);
    std::size_t const normalDoubles = normals ? 3 * static_cast<std::size_t>(triangleCount) : 0;
    std::size_t const indexCount = 3 * static_cast<std::size_t>(triangleCount);
    static_assert(sizeof(MIRE_Facet_s) % alignof(double) == 0);
    std::size_t const size =
        sizeof(MIRE_Facet_s) + (vertexDoubles + normalDoubles) * sizeof(double) + indexCount * sizeof(std::int32_t);
    auto* block = static_cast<unsigned char*>(SM_alloc(size));
    auto* doubles = reinterpret_cast<double*>(block + sizeof(MIRE_Facet_s));
    auto* indices = reinterpret_cast<std::int32_t*>(doubles + vertexDoubles + normalDoubles);
    if (vertexDoubles > 0)
        std::memcpy(doubles, vertices, vertexDoubles * sizeof(double));
    if (normalDoubles > 0)
        std::memcpy(doubles + vertexDoubles, normals, normalDoubles * sizeof(double));
    if (indexCount > 0)
        std::memcpy(indices, triangles, indexCount * sizeof(std::int32_t));
    auto* facets = new (block) MIRE_Facet_s{triangleCount, vertexCount, doubles, indices,
                                            normals ? doubles + vertexDoubles : nullptr};
    g_facetLists.insert(facets);
    return facets;
}

void MIRE_FreeFacets(MIRE_Facet_s* facets) noexcept
{
    if (facets == nullptr)
        return;
    if (ERROR_NEVER(g_facetLists.count(facets) == 0))
        return;
    g_facetLists.erase(facets);
    g_shapes.erase(facets);
    SM_free(facets);
}

MIRE_Statistics_s MIRE_AskStatistics()
{
    MIRE_Statistics_s statistics = g_statistics;
    statistics.liveObjects = static_cast<long>(g_handles.Size());
    statistics.liveFacetLists = static_cast<long>(g_facetLists.size());
    statistics.initCount = g_initCount;
    return statistics;
}

void MIRE_ResetStatistics()
{
    g_statistics = MIRE_Statistics_s{};
}
