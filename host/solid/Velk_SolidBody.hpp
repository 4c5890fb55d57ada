// Body entities: the bodies of a part, as objects of the object manager.
//
// Velk::SOLID_body (entity type 70, subtype 0) holds an exact solid of the solid kernel
// (Velk::Solid::Body). The part file stores it in the kernel's own binary format, so a body loads back
// with the same geometry bit for bit. Velk::LIGHTWEIGHT_body (type 139) holds a triangle mesh only;
// its subtype says what kind of mesh (Velk_Entity.hpp).
//
// Creating a body through the functions below brings the occurrences of every assembly that holds its
// part up to date, so the body is at once visible in each of them.
#pragma once

#include "part/Velk_Entity.hpp"
#include "solid/Velk_Body.hpp"

#include <map>
#include <optional>
#include <string>

namespace Velk {

VELK_OM_CLASS_ID(SOLID_body);

class SOLID_body : public RM_entity {
    VELK_OM_CLASS(SOLID_body, RM_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_bodyData);

    VELK_OM_FACTORY_METHOD(SOLID_body, Create, InitCreate)
    void InitCreate(OM::Object* owner, Solid::Body const& body, UString const& name);

    int AskEntityType() const override { return RM_solid_body_type; }
    int AskEntitySubtype() const override { return RM_solid_body_subtype; }
    bool HasOccurrences() const override { return true; }

    /// The kernel body, in the coordinates of the body's part.
    Solid::Body GetBody() const;
    /// Replaces the geometry (undo-logged like any attribute).
    void SetBody(Solid::Body const& body);
    /// GetBody().Mesh(linearTolerance), kept per tolerance for as long as the body stays the same.
    Solid::TriangleMesh GetMesh(double linearTolerance) const;

private:
    Solid::Body const& CachedBody() const;
    void SetCachedBody(Solid::Body body, std::string bytes) const;

    OM::String m_bodyData;
    // Not attributes: the body made from m_bodyData, kept with the bytes it was made from so that an
    // undo, which restores the bytes only, never leaves a stale body; and the meshes of that body, by
    // tolerance, which go whenever the body is made again.
    mutable std::optional<Solid::Body> m_cachedBody;
    mutable std::string m_cachedFrom;
    mutable std::map<double, Solid::TriangleMesh> m_cachedMeshes;
};

VELK_OM_CLASS_ID(LIGHTWEIGHT_body);

class LIGHTWEIGHT_body : public RM_entity {
    VELK_OM_CLASS(LIGHTWEIGHT_body, RM_entity)
public:
    VELK_OM_ATTRIBUTE_ID(m_subtype);
    VELK_OM_ATTRIBUTE_ID(m_vertices);
    VELK_OM_ATTRIBUTE_ID(m_triangles);

    VELK_OM_FACTORY_METHOD(LIGHTWEIGHT_body, Create, InitCreate)
    void InitCreate(OM::Object* owner, int subtype, Solid::TriangleMesh const& mesh, UString const& name);

    int AskEntityType() const override { return RM_lightweight_body_type; }
    int AskEntitySubtype() const override { return m_subtype; }
    bool HasOccurrences() const override { return true; }

    Solid::TriangleMesh GetMesh() const;

private:
    int m_subtype = 0;
    OM::Vla<double> m_vertices;  // x y z per vertex
    OM::Vla<int> m_triangles;    // three vertex indexes per triangle
};

}  // namespace Velk

/// Creates a solid body in the part. 0 on success; 68 for a tag that is no part.
int ES_create_solid_body(Velk::tag_t part, Velk::Solid::Body const& body, const char* name, Velk::tag_t* bodyTag);
/// Creates a light-weight body of the subtype from a mesh. 0 on success; 68 for a tag that is no part.
int ES_create_lightweight_body(Velk::tag_t part, int subtype, Velk::Solid::TriangleMesh const& mesh, const char* name,
                               Velk::tag_t* bodyTag);
/// The kernel body of a solid body (not of an occurrence: use its prototype and transform); an empty
/// body for any other tag.
Velk::Solid::Body ES_solid_ask_body(Velk::tag_t body);
