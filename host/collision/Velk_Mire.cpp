// The collision toolkit over FCL.
//
// Invariants:
//  1. Every live object is in g_objects; a handle that is not there is refused, so a released or
//     foreign pointer is never dereferenced.
//  2. For every pair (a, b) of a model m, a->models and b->models each hold m once for that pair
//     (twice for a pair of a component with itself). Releasing a model or a component keeps this.
//  3. A component's stamp changes whenever something that can change one of its pairs' results
//     changes: its placement at an update, its list of geometries, the shape of one of them. Stamps
//     are never reused, so a pair whose cached stamps equal its components' stamps is up to date.
//  4. A model is dirty whenever its collision list may be out of date: one of its components got a
//     new stamp or id, or its pairs or mode changed. Reading the list of a dirty model recomputes it.
//  5. A component with a pending placement is in g_moved exactly once.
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
#include <limits>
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

enum class Kind { Model, Component, Geometry };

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
    /// The tight box of this box placed by X: the rotated box's extent along each axis is |R| h.
    Box Placed(Placement const& X) const
    {
        Vector3 const center = X * (0.5 * (lo + hi));
        Vector3 const half = X.linear().cwiseAbs() * (0.5 * (hi - lo));
        Box result;
        result.lo = center - half;
        result.hi = center + half;
        return result;
    }
    /// The largest gap between the boxes along any axis (negative when they overlap).
    double Gap(Box const& other) const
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

struct MIRE_Object_s {
    explicit MIRE_Object_s(Kind k) : kind(k) {}
    virtual ~MIRE_Object_s() = default;
    Kind const kind;
};

namespace {

struct Model;
struct Component;

struct Geometry final : MIRE_Object_s {
    static constexpr Kind kKind = Kind::Geometry;
    Geometry() : MIRE_Object_s(kKind) {}
    std::shared_ptr<Shape const> shape;
    int type = MIRE_GEOM_TYPE_UNKNOWN;
    std::vector<Component*> components;

    bool HasTriangles() const { return shape && shape->bvh; }
    bool HasInside() const
    {
        if (!HasTriangles() || type == MIRE_GEOM_TYPE_SHEET)
            return false;
        return type == MIRE_GEOM_TYPE_SOLID || shape->closed;
    }
};

struct Component final : MIRE_Object_s {
    static constexpr Kind kKind = Kind::Component;
    Component();
    int id = 0;
    std::vector<Geometry*> geometries;
    MIRE_TransformMatrix matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Placement placement = Placement::Identity();
    MIRE_TransformMatrix pendingMatrix{};
    bool hasPending = false;
    std::uint64_t stamp = 0;
    std::vector<Model*> models;

    // Each geometry's box in part coordinates (copied from its shape while shapesKnown) and placed, and
    // the box of the whole component, placed boxes valid for boxStamp: one array to read per component.
    struct GeometryBox {
        bool triangles = false;
        Box local;
        Box placed;
    };
    std::uint64_t boxStamp = 0;
    bool shapesKnown = false;
    std::vector<GeometryBox> geometryBoxes;
    Box box;

    void RefreshBoxes();
};

struct Pair {
    Component* a;
    Component* b;
    double clearance;
    // The result at the stamps it was computed for; stamp 0 never occurs, so a new pair is stale.
    std::uint64_t stampA = 0;
    std::uint64_t stampB = 0;
    bool colliding = false;
    double distance = 0.0;
};

struct Model final : MIRE_Object_s {
    static constexpr Kind kKind = Kind::Model;
    Model() : MIRE_Object_s(kKind) {}
    int mode = MIRE_COLL_MODE_ALL_PAIRS;
    std::vector<Pair> pairs;
    bool dirty = true;
    std::vector<std::size_t> collisions;  // indices into pairs, valid while not dirty
};

/// The live objects: an open-addressing set of addresses (linear probing, released slots marked), which a
/// handle check reads in one or two cache lines, where a node-based set chases a bucket and a node.
class ObjectSet {
public:
    bool Contains(MIRE_Object_s const* object) const
    {
        if (m_slots.empty())
            return false;
        for (std::size_t at = Home(object);; at = (at + 1) & Mask()) {
            std::uintptr_t const slot = m_slots[at];
            if (slot == Key(object))
                return true;
            if (slot == kEmpty)
                return false;
        }
    }
    void Insert(MIRE_Object_s* object)
    {
        if (Contains(object))
            return;
        if (2 * (m_filled + 1) > m_slots.size())
            Grow();
        std::size_t at = Home(object);
        while (m_slots[at] != kEmpty && m_slots[at] != kReleased)
            at = (at + 1) & Mask();
        m_filled += m_slots[at] == kEmpty;
        m_slots[at] = Key(object);
        ++m_size;
    }
    void Erase(MIRE_Object_s const* object)
    {
        if (m_slots.empty())
            return;
        for (std::size_t at = Home(object);; at = (at + 1) & Mask()) {
            if (m_slots[at] == Key(object)) {
                m_slots[at] = kReleased;
                --m_size;
                return;
            }
            if (m_slots[at] == kEmpty)
                return;
        }
    }
    std::size_t Size() const { return m_size; }

private:
    // Objects are allocated with at least 8-byte alignment, so neither marker is an object's address.
    static constexpr std::uintptr_t kEmpty = 0;
    static constexpr std::uintptr_t kReleased = 1;

    static std::uintptr_t Key(MIRE_Object_s const* object) { return reinterpret_cast<std::uintptr_t>(object); }
    std::size_t Mask() const { return m_slots.size() - 1; }
    std::size_t Home(MIRE_Object_s const* object) const
    {
        std::uint64_t const mixed = (Key(object) >> 3) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(mixed ^ (mixed >> 32)) & Mask();
    }
    /// Twice the slots (at least 64), the released ones dropped.
    void Grow()
    {
        std::vector<std::uintptr_t> old(std::bit_ceil(std::max<std::size_t>(64, 4 * (m_size + 1))), kEmpty);
        old.swap(m_slots);
        m_filled = m_size = 0;
        for (std::uintptr_t slot : old)
            if (slot != kEmpty && slot != kReleased)
                Insert(reinterpret_cast<MIRE_Object_s*>(slot));
    }

    std::vector<std::uintptr_t> m_slots;  // a power of two long, at most half filled (live and released)
    std::size_t m_size = 0;
    std::size_t m_filled = 0;  // live and released slots
};

ObjectSet g_objects;
std::unordered_set<MIRE_Facet_s const*> g_facetLists;
// Shapes already built from a facet list. An entry goes when its list is released: a new list may
// come back at the same address.
std::unordered_map<MIRE_Facet_s const*, std::weak_ptr<Shape const>> g_shapes;
std::vector<Component*> g_moved;
int g_initCount = 0;
bool g_moveOpen = false;
std::uint64_t g_nextStamp = 1;
MIRE_Statistics_s g_statistics;

Component::Component() : MIRE_Object_s(kKind), stamp(g_nextStamp++) {}

void Component::RefreshBoxes()
{
    if (boxStamp == stamp)
        return;
    if (!shapesKnown) {
        geometryBoxes.clear();
        for (Geometry const* geometry : geometries) {
            GeometryBox& entry = geometryBoxes.emplace_back();
            entry.triangles = geometry->HasTriangles();
            if (entry.triangles)
                entry.local = geometry->shape->box;
        }
        shapesKnown = true;
    }
    box = Box{};
    for (GeometryBox& entry : geometryBoxes) {
        entry.placed = entry.triangles ? entry.local.Placed(placement) : Box{};
        if (!entry.placed.Empty())
            box.Add(entry.placed);
    }
    boxStamp = stamp;
}

void Touch(Component* component)
{
    component->stamp = g_nextStamp++;
    for (Model* model : component->models)
        model->dirty = true;
}

/// Touch for a change of the component's geometries or of one's shape: their boxes are read again.
void ShapesChanged(Component* component)
{
    component->shapesKnown = false;
    Touch(component);
}

template <class T>
T* Expect(MIRE_Handle_t handle, const char* call, const char* role)
{
    if (handle == nullptr)
        ERROR_raise(__FILE__, __LINE__, kBadArgument, "%s: the %s handle is null.", call, role);
    if (!g_objects.Contains(handle))
        ERROR_raise(__FILE__, __LINE__, kBadArgument,
                    "%s: the %s handle %p is not a live collision toolkit object (released already?).", call,
                    role, static_cast<void*>(handle));
    if (handle->kind != T::kKind)
        ERROR_raise(__FILE__, __LINE__, kBadArgument, "%s: the %s handle %p is a %s, not a %s.", call, role,
                    static_cast<void*>(handle), KindName(handle->kind), KindName(T::kKind));
    return static_cast<T*>(handle);
}

void ExpectInitialised(const char* call)
{
    if (g_initCount == 0)
        ERROR_raise(__FILE__, __LINE__, kOutOfOrder, "%s: the collision toolkit is not initialised (MIRE_InitLib).",
                    call);
}

void ExpectMoveOpen(const char* call)
{
    if (!g_moveOpen)
        ERROR_raise(__FILE__, __LINE__, kOutOfOrder, "%s: no move is open (MIRE_StartMove).", call);
}

template <class T>
MIRE_Handle_t Register(T* object)
{
    g_objects.Insert(object);
    return object;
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

/// Whether the rotations of a and b are the same doubles bit for bit.
bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool SameRotationBits(MIRE_TransformMatrix const& a, MIRE_TransformMatrix const& b)
{
    return SameBits(a[0], b[0]) && SameBits(a[1], b[1]) && SameBits(a[2], b[2]) && SameBits(a[4], b[4]) &&
           SameBits(a[5], b[5]) && SameBits(a[6], b[6]) && SameBits(a[8], b[8]) && SameBits(a[9], b[9]) &&
           SameBits(a[10], b[10]);
}

/// Whether m has the rotation and last row of checked, a matrix that passed ExpectRigid, bit for bit,
/// and a finite translation: then m is rigid too.
bool RigidLike(MIRE_TransformMatrix const& m, MIRE_TransformMatrix const& checked)
{
    return SameRotationBits(m, checked) && SameBits(m[12], checked[12]) && SameBits(m[13], checked[13]) &&
           SameBits(m[14], checked[14]) && SameBits(m[15], checked[15]) && std::isfinite(m[3]) &&
           std::isfinite(m[7]) && std::isfinite(m[11]);
}

void ExpectRigid(MIRE_TransformMatrix const& m, const char* call)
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
    ERROR_raise(__FILE__, __LINE__, kQueryFailed,
                "The %s query of the pair of components %d and %d failed at the placements %s and %s: %s", query,
                pair.a->id, pair.b->id, MatrixText(pair.a->matrix).c_str(), MatrixText(pair.b->matrix).c_str(),
                caught.what());
}

bool SurfacesMeet(Pair const& pair, Geometry const& ga, Geometry const& gb)
{
    ++g_statistics.collideQueries;
    // One contact is enough and its details are not wanted: FCL then stops at the first one.
    fcl::CollisionRequestd const request(1, false);
    fcl::CollisionResultd result;
    try {
        fcl::collide(ga.shape->bvh.get(), pair.a->placement, gb.shape->bvh.get(), pair.b->placement, request, result);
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

double Separation(Pair const& pair, Geometry const& ga, Geometry const& gb)
{
    ++g_statistics.distanceQueries;
    fcl::DistanceRequestd const request;
    fcl::DistanceResultd result;
    try {
        fcl::distance(ga.shape->bvh.get(), pair.a->placement, gb.shape->bvh.get(), pair.b->placement, request, result);
    } catch (std::exception const& caught) {
        RaiseQueryFailure("distance", pair, caught);
    }
    // Only asked for bodies whose surfaces do not meet, so a negative value is rounding.
    return std::max(result.min_distance, 0.0);
}

void Compute(Pair& pair)
{
    pair.colliding = false;
    pair.distance = 0.0;
    Component& a = *pair.a;
    Component& b = *pair.b;
    if (&a == &b)
        return;
    a.RefreshBoxes();
    b.RefreshBoxes();
    if (a.box.Empty() || b.box.Empty() || !WithinReach(a.box.Gap(b.box), pair.clearance))
        return;

    struct Candidate {
        Geometry const* ga;
        Geometry const* gb;
        double gap;
    };
    // Kept from pair to pair (one thread, and no query calls back here): no allocation per pair.
    static std::vector<Candidate> candidates;
    candidates.clear();
    for (std::size_t i = 0; i < a.geometries.size(); ++i) {
        if (a.geometryBoxes[i].placed.Empty())
            continue;
        for (std::size_t j = 0; j < b.geometries.size(); ++j) {
            if (b.geometryBoxes[j].placed.Empty())
                continue;
            double const gap = a.geometryBoxes[i].placed.Gap(b.geometryBoxes[j].placed);
            if (WithinReach(gap, pair.clearance))
                candidates.push_back({a.geometries[i], b.geometries[j], gap});
        }
    }

    for (Candidate const& c : candidates) {
        if (c.gap <= 0.0 && SurfacesMeet(pair, *c.ga, *c.gb)) {
            pair.colliding = true;
            return;
        }
    }
    // FCL sees surfaces only: a body wholly inside another touches none of its triangles.
    for (Candidate const& c : candidates) {
        if (c.gap <= 0.0 && (ShellInside(*c.gb, b.placement, *c.ga, a.placement) ||
                             ShellInside(*c.ga, a.placement, *c.gb, b.placement))) {
            pair.colliding = true;
            return;
        }
    }
    if (pair.clearance > 0.0) {
        double nearest = std::numeric_limits<double>::infinity();
        for (Candidate const& c : candidates) {
            if (c.gap < std::min(nearest, pair.clearance))
                nearest = std::min(nearest, Separation(pair, *c.ga, *c.gb));
        }
        if (nearest < pair.clearance) {
            pair.colliding = true;
            pair.distance = nearest;
        }
    }
}

void Evaluate(Model& model)
{
    if (!model.dirty)
        return;
    model.collisions.clear();
    try {
        for (std::size_t i = 0; i < model.pairs.size(); ++i) {
            Pair& pair = model.pairs[i];
            if (pair.stampA != pair.a->stamp || pair.stampB != pair.b->stamp) {
                ++g_statistics.pairEvaluations;
                pair.stampA = pair.stampB = 0;
                Compute(pair);
                pair.stampA = pair.a->stamp;
                pair.stampB = pair.b->stamp;
            }
            if (pair.colliding) {
                model.collisions.push_back(i);
                if (model.mode == MIRE_COLL_MODE_FIRST_HIT)
                    break;
            }
        }
    } catch (...) {
        model.collisions.clear();
        throw;
    }
    model.dirty = false;
}

// ---- Releasing ---------------------------------------------------------------------------------------

void Release(Model* model)
{
    for (Pair const& pair : model->pairs) {
        EraseOne(pair.a->models, model);
        EraseOne(pair.b->models, model);
    }
    delete model;
}

void Release(Component* component)
{
    if (component->hasPending)
        EraseOne(g_moved, component);
    for (Geometry* geometry : component->geometries)
        EraseOne(geometry->components, component);
    std::vector<Model*> models = component->models;
    std::sort(models.begin(), models.end());
    models.erase(std::unique(models.begin(), models.end()), models.end());
    for (Model* model : models) {
        auto& pairs = model->pairs;
        for (auto it = pairs.begin(); it != pairs.end();) {
            if (it->a == component || it->b == component) {
                Component* other = it->a == component ? it->b : it->a;
                if (other != component)
                    EraseOne(other->models, model);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
        model->dirty = true;
    }
    delete component;
}

void Release(Geometry* geometry)
{
    for (Component* component : geometry->components) {
        EraseOne(component->geometries, geometry);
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
    return Register(new Model);
}

void MIRE_SetCollisionMode(MIRE_Handle_t handle, int mode)
{
    Model* model = Expect<Model>(handle, "MIRE_SetCollisionMode", "model");
    if (mode != MIRE_COLL_MODE_ALL_PAIRS && mode != MIRE_COLL_MODE_FIRST_HIT)
        ERROR_raise(__FILE__, __LINE__, kBadArgument, "MIRE_SetCollisionMode: unknown collision mode %d.", mode);
    model->mode = mode;
    model->dirty = true;
}

MIRE_Handle_t MIRE_CreateComp()
{
    ExpectInitialised("MIRE_CreateComp");
    return Register(new Component);
}

void MIRE_SetCompID(MIRE_Handle_t handle, int id)
{
    Component* component = Expect<Component>(handle, "MIRE_SetCompID", "component");
    component->id = id;
}

MIRE_Handle_t MIRE_CreateGeom()
{
    ExpectInitialised("MIRE_CreateGeom");
    return Register(new Geometry);
}

void MIRE_SetFacets(MIRE_Handle_t handle, MIRE_Facet_s const* facets)
{
    Geometry* geometry = Expect<Geometry>(handle, "MIRE_SetFacets", "geometry");
    if (facets == nullptr)
        ERROR_raise(__FILE__, __LINE__, kBadArgument, "MIRE_SetFacets: the facet list is null.");
    if (g_facetLists.count(facets) == 0)
        ERROR_raise(__FILE__, __LINE__, kBadArgument,
                    "MIRE_SetFacets: %p is not a live facet list made by MIRE_CreateFacets.",
                    static_cast<void const*>(facets));
    std::shared_ptr<Shape const> shape = g_shapes[facets].lock();
    if (!shape) {
        shape = BuildShape(*facets);
        g_shapes[facets] = shape;
    }
    geometry->shape = std::move(shape);
    for (Component* component : geometry->components)
        ShapesChanged(component);
}

void MIRE_SetGeomType(MIRE_Handle_t handle, int type)
{
    Geometry* geometry = Expect<Geometry>(handle, "MIRE_SetGeomType", "geometry");
    geometry->type = type;
    for (Component* component : geometry->components)
        Touch(component);
}

void MIRE_AddCompGeom(MIRE_Handle_t componentHandle, MIRE_Handle_t geometryHandle)
{
    Component* component = Expect<Component>(componentHandle, "MIRE_AddCompGeom", "component");
    Geometry* geometry = Expect<Geometry>(geometryHandle, "MIRE_AddCompGeom", "geometry");
    if (std::find(component->geometries.begin(), component->geometries.end(), geometry) != component->geometries.end())
        ERROR_raise(__FILE__, __LINE__, kBadArgument,
                    "MIRE_AddCompGeom: the geometry %p is already part of the component %d.",
                    static_cast<void*>(geometry), component->id);
    component->geometries.push_back(geometry);
    geometry->components.push_back(component);
    ShapesChanged(component);
}

void MIRE_AddCollisionPair(MIRE_Handle_t modelHandle, MIRE_Handle_t handleA, MIRE_Handle_t handleB, double clearance)
{
    Model* model = Expect<Model>(modelHandle, "MIRE_AddCollisionPair", "model");
    Component* a = Expect<Component>(handleA, "MIRE_AddCollisionPair", "first component");
    Component* b = Expect<Component>(handleB, "MIRE_AddCollisionPair", "second component");
    if (!std::isfinite(clearance) || clearance < 0.0)
        ERROR_raise(__FILE__, __LINE__, kBadArgument,
                    "MIRE_AddCollisionPair: the clearance %.17g of the pair of components %d and %d is not a "
                    "finite length of 0 or more.",
                    clearance, a->id, b->id);
    model->pairs.push_back(Pair{a, b, clearance});
    a->models.push_back(model);
    b->models.push_back(model);
    model->dirty = true;
}

void MIRE_RemoveCollisionPair(MIRE_Handle_t modelHandle, MIRE_Handle_t handleA, MIRE_Handle_t handleB)
{
    Model* model = Expect<Model>(modelHandle, "MIRE_RemoveCollisionPair", "model");
    Component* a = Expect<Component>(handleA, "MIRE_RemoveCollisionPair", "first component");
    Component* b = Expect<Component>(handleB, "MIRE_RemoveCollisionPair", "second component");
    auto found = std::find_if(model->pairs.begin(), model->pairs.end(),
                              [&](Pair const& pair) { return pair.a == a && pair.b == b; });
    if (found == model->pairs.end())
        return;
    model->pairs.erase(found);
    EraseOne(a->models, model);
    EraseOne(b->models, model);
    model->dirty = true;
}

void MIRE_StartMove()
{
    g_moveOpen = true;
}

void MIRE_MoveLinearAbs(MIRE_Handle_t handle, MIRE_TransformMatrix const& matrix)
{
    Component* component = Expect<Component>(handle, "MIRE_MoveLinearAbs", "component");
    ExpectMoveOpen("MIRE_MoveLinearAbs");
    // A component mostly moves along or about an axis it has moved along before: a matrix with the
    // rotation of the placement it holds (or of the one pending) needs only its translation checked.
    if (!RigidLike(matrix, component->matrix) && !(component->hasPending && RigidLike(matrix, component->pendingMatrix)))
        ExpectRigid(matrix, "MIRE_MoveLinearAbs");
    component->pendingMatrix = matrix;
    if (!component->hasPending) {
        component->hasPending = true;
        g_moved.push_back(component);
    }
}

void MIRE_Update()
{
    ExpectMoveOpen("MIRE_Update");
    for (Component* component : g_moved) {
        component->hasPending = false;
        // A component placed where it already was keeps its stamp, and its pairs their results.
        if (component->pendingMatrix == component->matrix)
            continue;
        // A move along an axis changes the translation only: the rotation is copied when it changed.
        bool const turned = !SameRotationBits(component->pendingMatrix, component->matrix);
        component->matrix = component->pendingMatrix;
        if (turned)
            component->placement = ToPlacement(component->matrix);
        else
            component->placement.translation() = Vector3(component->matrix[3], component->matrix[7], component->matrix[11]);
        Touch(component);
    }
    g_moved.clear();
}

void MIRE_EndMove()
{
    ExpectMoveOpen("MIRE_EndMove");
    g_moveOpen = false;
}

int MIRE_GetCollisionCount(MIRE_Handle_t handle)
{
    Model* model = Expect<Model>(handle, "MIRE_GetCollisionCount", "model");
    Evaluate(*model);
    return static_cast<int>(model->collisions.size());
}

double MIRE_GetCollision(MIRE_Handle_t handle, int index, int* idA, int* idB)
{
    Model* model = Expect<Model>(handle, "MIRE_GetCollision", "model");
    if (idA == nullptr || idB == nullptr)
        ERROR_raise(__FILE__, __LINE__, kBadArgument, "MIRE_GetCollision: an id output is null.");
    Evaluate(*model);
    int const count = static_cast<int>(model->collisions.size());
    if (index < 1 || index > count)
        ERROR_raise(__FILE__, __LINE__, kBadArgument,
                    "MIRE_GetCollision: index %d is out of range; the model has %d collisions (1 to %d).", index,
                    count, count);
    Pair const& pair = model->pairs[model->collisions[static_cast<std::size_t>(index - 1)]];
    *idA = pair.a->id;
    *idB = pair.b->id;
    return pair.distance;
}

void MIRE_DeleteObject(MIRE_Handle_t handle) noexcept
{
    if (handle == nullptr)
        return;
    if (ERROR_NEVER(!g_objects.Contains(handle)))
        return;
    g_objects.Erase(handle);
    switch (handle->kind) {
    case Kind::Model: Release(static_cast<Model*>(handle)); break;
    case Kind::Component: Release(static_cast<Component*>(handle)); break;
    case Kind::Geometry: Release(static_cast<Geometry*>(handle)); break;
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
    statistics.liveObjects = static_cast<long>(g_objects.Size());
    statistics.liveFacetLists = static_cast<long>(g_facetLists.size());
    statistics.initCount = g_initCount;
    return statistics;
}

void MIRE_ResetStatistics()
{
    g_statistics = MIRE_Statistics_s{};
}
