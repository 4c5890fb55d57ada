/*
 * Creates body entities and keeps the geometry of each solid in two forms: as serialized bytes in
 * an attribute and as a body in memory made from them. Reads go through CachedBody, which rebuilds
 * the body when the bytes no longer match; SetBody replaces both forms, and meshes last only as
 * long as the cached body they came from. Light-weight bodies store a mesh as two flat arrays
 * instead. The ES_ creators synchronize occurrences last, when the new entity exists.
 */
#include "solid/Velk_SolidBody.hpp"

#include "part/Velk_Assembly.hpp"

#include <cmath>

namespace Velk {

VELK_OM_REGISTER(SOLID_body, "Velk::SOLID_body", 2000, 0x0, "Velk::RM_entity", "Velk::RM_entity", 1,
                 VELK_OM_SIZE(SOLID_body), 3466239109u,
                 VELK_OM_ATT(SOLID_body, m_bodyData, 2001, 0x200, 0xd, 0x0, nullptr, nullptr));

VELK_OM_REGISTER(LIGHTWEIGHT_body, "Velk::LIGHTWEIGHT_body", 2000, 0x0, "Velk::RM_entity", "Velk::RM_entity", 1,
                 VELK_OM_SIZE(LIGHTWEIGHT_body), 988141713u,
                 VELK_OM_ATT(LIGHTWEIGHT_body, m_subtype, 2001, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(LIGHTWEIGHT_body, m_vertices, 2002, 0x200, 0xffff0006, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(LIGHTWEIGHT_body, m_triangles, 2003, 0x200, 0xffff0003, 0x0, nullptr, nullptr));

void SOLID_body::InitCreate(OM::Object* owner, Solid::Body const& body, UString const& name)
{
    InitEntity(owner);
    SetName(name);
    SetBody(body);
}

// Compares the full bytes on every call, not a flag. Empty bytes give an empty body without
// calling Deserialize. The reference holds only until the cache is next replaced.
Solid::Body const& SOLID_body::CachedBody() const
{
    if (!m_cachedBody || m_cachedFrom != m_bodyData.bytes())
        SetCachedBody(m_bodyData.bytes().empty() ? Solid::Body() : Solid::Body::Deserialize(m_bodyData.bytes()),
                      m_bodyData.bytes());
    return *m_cachedBody;
}

void SOLID_body::SetCachedBody(Solid::Body body, std::string bytes) const
{
    m_cachedMeshes.clear();
    m_cachedBody = std::move(body);
    m_cachedFrom = std::move(bytes);
}

Solid::Body SOLID_body::GetBody() const
{
    return CachedBody();
}

void SOLID_body::SetBody(Solid::Body const& body)
{
    std::string bytes = body.Serialize();
    OM::SetStringValue(this, m_bodyDataAttId, bytes);
    // Keeping the same bytes with the body lets the next CachedBody find a match and skip
    // Deserialize.
    SetCachedBody(body, std::move(bytes));
}

// NaN compares false with everything, so as a map key it would pass for any key already there;
// such values go straight to the mesher. Keys match exactly: 0.1 and 0.10001 get a mesh each.
Solid::TriangleMesh SOLID_body::GetMesh(double linearTolerance) const
{
    Solid::Body const& body = CachedBody();
    // A tolerance the mesher refuses is never a key.
    if (!(std::isfinite(linearTolerance) && linearTolerance > 0.0))
        return body.Mesh(linearTolerance);
    auto found = m_cachedMeshes.find(linearTolerance);
    if (found == m_cachedMeshes.end())
        found = m_cachedMeshes.emplace(linearTolerance, body.Mesh(linearTolerance)).first;
    return found->second;
}

void LIGHTWEIGHT_body::InitCreate(OM::Object* owner, int subtype, Solid::TriangleMesh const& mesh, UString const& name)
{
    InitEntity(owner);
    SetName(name);
    OM::Pattern::SetValue(this, m_subtypeAttId, m_subtype, subtype);
    // index runs on across the vertices: y of the third vertex lands in element 2 * 3 + 1 = 7.
    int index = 0;
    for (Math::Point3 const& vertex : mesh.vertices)
        for (double coordinate : {vertex.x, vertex.y, vertex.z})
            OM::Pattern::SetElement(this, m_verticesAttId, m_vertices, index++, coordinate);
    index = 0;
    for (auto const& triangle : mesh.triangles)
        for (std::uint32_t corner : triangle)
            OM::Pattern::SetElement(this, m_trianglesAttId, m_triangles, index++, static_cast<int>(corner));
}

Solid::TriangleMesh LIGHTWEIGHT_body::GetMesh() const
{
    Solid::TriangleMesh mesh;
    // Testing i + 2 ignores an incomplete last group, so 7 numbers give two vertices, and an empty
    // array gives none.
    for (std::size_t i = 0; i + 2 < m_vertices.size(); i += 3)
        mesh.vertices.push_back({m_vertices[i], m_vertices[i + 1], m_vertices[i + 2]});
    for (std::size_t i = 0; i + 2 < m_triangles.size(); i += 3)
        mesh.triangles.push_back({static_cast<std::uint32_t>(m_triangles[i]), static_cast<std::uint32_t>(m_triangles[i + 1]),
                                  static_cast<std::uint32_t>(m_triangles[i + 2])});
    return mesh;
}

}  // namespace Velk

using namespace Velk;

int ES_create_solid_body(tag_t part, Solid::Body const& body, const char* name, tag_t* bodyTag)
{
    OM::Object* owner = OM::TagToTypedPointer(part, PART_partClassId);
    if (owner == nullptr)
        return OM::OM_INVALID_TAG;
    // A null name becomes an empty one; a null bodyTag is allowed.
    SOLID_body* created = SOLID_body::Create(owner, body, UString(name ? name : ""));
    if (bodyTag)
        *bodyTag = created->GetTag();
    OCC::SynchronizeOccurrences();
    return 0;
}

int ES_create_lightweight_body(tag_t part, int subtype, Solid::TriangleMesh const& mesh, const char* name, tag_t* bodyTag)
{
    OM::Object* owner = OM::TagToTypedPointer(part, PART_partClassId);
    if (owner == nullptr)
        return OM::OM_INVALID_TAG;
    LIGHTWEIGHT_body* created = LIGHTWEIGHT_body::Create(owner, subtype, mesh, UString(name ? name : ""));
    if (bodyTag)
        *bodyTag = created->GetTag();
    OCC::SynchronizeOccurrences();
    return 0;
}

Solid::Body ES_solid_ask_body(tag_t body)
{
    auto* found = static_cast<SOLID_body*>(OM::TagToTypedPointer(body, SOLID_bodyClassId));
    return found ? found->GetBody() : Solid::Body();
}
