/*
 * Turns the bodies behind a list of tags into triangle lists for the collision toolkit. Each tag
 * is resolved to bodies with a placement; each body's triangles are moved into the part's
 * coordinates and kept in an owning record. Only when the whole list of tags has been worked
 * through are the records moved into a plain array for the caller. A file-wide failure hook can
 * make a call raise on purpose, and file-wide statistics count what the calls did.
 */
#include "kinematics/Velk_Faceting.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "solid/Velk_SolidBody.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

using namespace Velk;

namespace {

struct FailureHook {
    int code = 0;
    tag_t failingTag = 0;
};

FailureHook g_failureHook;
SIM_KIM_facet_statistics_t g_statistics;

struct FacetListDeleter {
    void operator()(MIRE_Facet_s* facets) const noexcept { MIRE_FreeFacets(facets); }
};
using OwnedFacets = std::unique_ptr<MIRE_Facet_s, FacetListDeleter>;

struct Record {
    OwnedFacets facets;
    std::int32_t geometryType;
};

// The body that an entity or an entity occurrence stands for, with the placement that carries the
// body's coordinates into those of the part holding the tag.
struct BodyInPart {
    RM_entity* body = nullptr;
    Math::TransformMatrix placement;
};

// The toolkit gets flat arrays, three numbers to a vertex and three indices to a triangle, while
// the counts passed are of vertices and triangles: a cube of 8 vertices and 12 triangles gives 24
// doubles, 36 indices and the counts 8 and 12.
OwnedFacets MakeFacets(Solid::TriangleMesh const& mesh, Math::TransformMatrix const& placement)
{
    // An identity placement is skipped, so the coordinates of an unmoved body are passed on
    // exactly as meshed.
    bool const moved = !(placement == Math::TransformMatrix::Identity());
    std::vector<double> vertices;
    vertices.reserve(3 * mesh.vertices.size());
    for (Math::Point3 vertex : mesh.vertices) {
        if (moved)
            vertex = Math::TransformPoint(placement, vertex);
        vertices.insert(vertices.end(), {vertex.x, vertex.y, vertex.z});
    }
    std::vector<std::int32_t> triangles;
    triangles.reserve(3 * mesh.triangles.size());
    for (auto const& triangle : mesh.triangles)
        for (std::uint32_t corner : triangle)
            triangles.push_back(static_cast<std::int32_t>(corner));
    return OwnedFacets(MIRE_CreateFacets(static_cast<int>(mesh.vertices.size()), vertices.data(),
                                         static_cast<int>(mesh.triangles.size()), triangles.data()));
}

std::int32_t GeometryTypeOfSolid(Solid::Body const& body)
{
    switch (body.GetType()) {
    case Solid::BodyType::Solid:
        return MIRE_GEOM_TYPE_SOLID;
    case Solid::BodyType::Sheet:
        return MIRE_GEOM_TYPE_SHEET;
    default:
        // A mixture (a solid with a loose face) is closed only where its triangles close; the toolkit
        // finds that out itself for the unknown type.
        return MIRE_GEOM_TYPE_UNKNOWN;
    }
}

// An entity that is neither a solid nor a light-weight body adds no record and leaves no note.
void FacetBody(BodyInPart const& item, double tolerance, std::vector<Record>& records)
{
    if (auto* solid = dynamic_cast<SOLID_body*>(item.body)) {
        records.push_back({MakeFacets(solid->GetMesh(tolerance), item.placement), GeometryTypeOfSolid(solid->GetBody())});
        return;
    }
    if (auto* lightweight = dynamic_cast<LIGHTWEIGHT_body*>(item.body)) {
        std::int32_t const type = lightweight->AskEntitySubtype() == RM_lightweight_sheet_subtype ? MIRE_GEOM_TYPE_SHEET
                                                                                                : MIRE_GEOM_TYPE_MESH;
        records.push_back({MakeFacets(lightweight->GetMesh(), item.placement), type});
        return;
    }
}

// Each member's transform is used as it stands, not multiplied by those of the occurrences above
// it. Members without a prototype are left out silently, unlike a single entity occurrence in
// BodiesOfTag, which gets a note.
void CollectBodiesOfPartOccurrence(OCC_part_occurrence const& occurrence, std::vector<BodyInPart>& bodies)
{
    for (OCC_entity_occurrence* member : occurrence.GetMembers())
        if (RM_entity* prototype = member->GetPrototype())
            bodies.push_back({prototype, member->GetTransform()});
    for (OCC_part_occurrence* child : occurrence.GetChildOccurrences())
        CollectBodiesOfPartOccurrence(*child, bodies);
}

// The bodies a tag stands for; a note and nothing for a tag that stands for none.
std::vector<BodyInPart> BodiesOfTag(tag_t tag)
{
    std::vector<BodyInPart> bodies;
    if (auto* part = static_cast<OCC_part_occurrence*>(OM::TagToTypedPointer(tag, OCC_part_occurrenceClassId))) {
        CollectBodiesOfPartOccurrence(*part, bodies);
        return bodies;
    }
    if (auto* entity = static_cast<OCC_entity_occurrence*>(OM::TagToTypedPointer(tag, OCC_entity_occurrenceClassId))) {
        if (RM_entity* prototype = entity->GetPrototype())
            bodies.push_back({prototype, entity->GetTransform()});
        else
            VELK_NOTE("Occurrence %u has no loaded body: nothing to facet.", tag);
        return bodies;
    }
    if (OM::TagToTypedPointer(tag, SOLID_bodyClassId) != nullptr || OM::TagToTypedPointer(tag, LIGHTWEIGHT_bodyClassId) != nullptr) {
        // A body tagged directly already lies in its part's coordinates, hence the identity.
        bodies.push_back({static_cast<RM_entity*>(OM::TagToPointer(tag)), Math::TransformMatrix::Identity()});
        return bodies;
    }
    VELK_NOTE("Tag %u is no body or occurrence: nothing to facet.", tag);
    return bodies;
}

}  // namespace

SIM_KIM_facets_t* SIM_KIM_facet_solids(int count, unsigned* tags, double tolerance, int* outCount)
{
    ++g_statistics.calls;
    // Zeroed before the checks, so a caller that passed an output count reads 0 after a raise and
    // also when null is returned.
    if (outCount != nullptr)
        *outCount = 0;
    if (count < 0 || (count > 0 && tags == nullptr) || outCount == nullptr)
        VELK_RAISE(Solid::Message::InvalidArgument, "Faceting needs a count of 0 or more, its tags and an output count (count %d).",
                   count);
    if (!(std::isfinite(tolerance) && tolerance > 0.0))
        VELK_RAISE(Solid::Message::InvalidArgument, "Faceting needs a positive finite tolerance, not %.17g.", tolerance);
    // Adds the whole count, tags of 0 included, and does so before a failure can cut the loop
    // short.
    g_statistics.tagsPassed += count;
    if (g_failureHook.code != 0 && g_failureHook.failingTag == 0)
        VELK_RAISE(g_failureHook.code, "Faceting failed for tag %u.", 0u);

    // Every list is owned here until the array is handed out, so a failure half way frees them all.
    std::vector<Record> records;
    for (int i = 0; i < count; ++i) {
        tag_t const tag = tags[i];
        if (tag == 0)
            continue;
        if (g_failureHook.code != 0 && g_failureHook.failingTag == tag)
            VELK_RAISE(g_failureHook.code, "Faceting failed for tag %u.", tag);
        for (BodyInPart const& body : BodiesOfTag(tag))
            FacetBody(body, tolerance, records);
    }
    // No record means no array: null comes back with the output count still 0, so the caller has
    // nothing to free.
    if (records.empty())
        return nullptr;

    // From here the plain array takes over: release() leaves each record without its list, so the
    // vector's destructor frees none of those handed out.
    auto* array = static_cast<SIM_KIM_facets_t*>(SM_alloc(records.size() * sizeof(SIM_KIM_facets_t)));
    for (std::size_t i = 0; i < records.size(); ++i)
        array[i] = {records[i].facets.release(), records[i].geometryType};
    *outCount = static_cast<int>(records.size());
    g_statistics.listsMade += *outCount;
    return array;
}

void SIM_KIM_set_facet_failure(int code, tag_t failingTag)
{
    // Replaces both fields together, and the setting stays for later calls until it is cleared or
    // set again.
    g_failureHook = {code, failingTag};
}

void SIM_KIM_clear_facet_failure()
{
    g_failureHook = {};
}

SIM_KIM_facet_statistics_t SIM_KIM_ask_facet_statistics()
{
    return g_statistics;
}

void SIM_KIM_reset_facet_statistics()
{
    // Only the counters go back to 0; a failure hook that is set stays in force.
    g_statistics = {};
}
