// The solid kernel's entity interface: kernel bodies and transforms named by kernel tags, the SR_
// functions over them, the host's kernel scale record, the kernel body of a host solid
// (ES_solid_ask_solvra_tag) and the kernel partition marks (UNDO_KQ_*).
//
// Invariants:
//  1. A kernel tag names one live entity (a body or a transform) until SR_ENTITY_delete; tags are never
//     reused within a session.
//  2. Kernel bodies are in kernel units: a host body (in part units) enters the kernel scaled by the
//     scale record's part-to-kernel factor.
//  3. A partition mark remembers the set of live entities. Undoing to it ends every entity made since
//     and brings back every entity deleted since, with the geometry it had; later marks go with it.
//     Deleting a mark changes no entity.
// Every function that reaches the geometry turns a failure into a host error (Velk::Error::Exception),
// as the kernel's own exceptions are turned into host errors by its callers.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "solid/Velk_Body.hpp"
#include "om/Velk_Object.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace Velk::Solid {

/// Message number for a kernel tag that names no entity of the expected kind.
inline constexpr int BadKernelTag = 671010;

/// The host's kernel scale record: lengths in the part times partToKernel are kernel lengths, kernel
/// lengths times kernelToPart are part lengths.
struct KernelScale {
    double partToKernel = 1.0;
    double kernelToPart = 1.0;
};

KernelScale AskKernelScale();
/// Sets the record (tests: a part in millimetres over a kernel in metres is {0.001, 1000}).
/// @throws Velk::Error::Exception Message::InvalidArgument for factors that are not positive and finite.
void SetKernelScale(KernelScale scale);

/// A new kernel body (not a copy: the body value shares geometry, which no kernel call changes).
int RegisterKernelBody(Body const& body);
/// @throws Velk::Error::Exception BadKernelTag when tag names no live kernel body.
Body const& AskKernelBody(int tag);
bool IsKernelBody(int tag);
/// The number of live kernel bodies (transforms not counted).
std::size_t AskLiveKernelBodyCount();

/// Test hooks of the boolean: how many times SR_BODY_boolean_2 ran, and a count of next calls that
/// answer with a failed status instead of computing.
int AskBooleanCallCount();
void FailNextBooleans(int count);

}  // namespace Velk::Solid

/// Result status of SR_BODY_boolean_2.
enum SR_boolean_status_t { SR_boolean_result_ok = 0, SR_boolean_result_failed = 1 };
/// Body types as SR_BODY_ask_type answers them.
enum SR_body_type_t {
    SR_BODY_type_unknown = 0,
    SR_BODY_type_solid = 5601,
    SR_BODY_type_sheet = 5602,
    SR_BODY_type_wire = 5603,
    SR_BODY_type_general = 5604
};

struct SR_boolean_options_t {
    bool intersect = true;      ///< the only operation this kernel offers
    double tolerance = 1e-5;    ///< gap tolerance between almost coincident faces, kernel units
};

struct SR_range_result_t {
    double distance = 0.0;
    Velk::Math::Point3 point1;  ///< on a body of the first list
    Velk::Math::Point3 point2;  ///< on a body of the second list
    int body1 = 0;
    int body2 = 0;
};

/// The kernel body behind a host solid body (entity type 70): the same kernel tag on every call, its
/// geometry brought up to the body's current geometry; 0 for any other tag.
int ES_solid_ask_solvra_tag(Velk::tag_t solid);

/// An independent copy of a body; tracking is not kept (always 0).
void SR_ENTITY_copy_2(int body, int* copy, int* tracking);
void SR_ENTITY_track_r_f(int tracking);
void SR_ENTITY_copy(int entity, int* copy);
/// Kernel bodies carry no attributes here: nothing to remove.
void SR_ENTITY_delete_attribs(int body);
/// Ends bodies and transforms; unknown tags are ignored.
void SR_ENTITY_delete(int count, int const* tags);

/// A transform entity from a placement (translation in kernel units, last row 0 0 0 1).
void SR_TRANSF_create(Velk::Math::TransformMatrix const& matrix, int* transform);
/// Moves the body by the transform. @throws Velk::Solid::Message::NotRigidPlacement
void SR_BODY_transform(int body, int transform, double tolerance);

/// The minimum distance between two lists of bodies with the nearest points and their bodies.
/// @throws Velk::Solid::Message::EmptyBody when a list is empty.
void SR_TOPOL_range_array(std::span<int const> first, std::span<int const> second, SR_range_result_t* result);
/// How many of others the body clashes with (touches, overlaps, contains or lies in).
void SR_TOPOL_clash(int body, std::span<int const> others, int* count, std::vector<int>* clashes);

/// The intersection of target with tools. Target and tools are consumed (ended) whatever the status;
/// on success results holds the new bodies.
SR_boolean_status_t SR_BODY_boolean_2(int target, std::span<int const> tools, SR_boolean_options_t const& options,
                                      std::vector<int>* results, int* tracking);
void SR_boolean_r_f(std::vector<int>* results);
/// Replaces body by its connected manifold pieces (the body itself is ended).
void SR_BODY_make_manifold_bodies(int body, std::vector<int>* bodies);
void SR_BODY_ask_type(int body, int* type);
/// The amount of the bodies: the volume of solids, the area of sheets, summed; other bodies give their
/// volume. accuracy is accepted for the kernel's interface; the integrals here are exact.
void SR_TOPOL_eval_mass_props(std::span<int const> bodies, double accuracy, double* amount);

/// Kernel partition marks (host undo). The one partition is 1.
int UNDO_KQ_ask_default_partition(int* partition);
int UNDO_KQ_set_pmark(int partition, int* pmark);
/// 0, or 1 for a mark that is not set.
int UNDO_KQ_undo_to_pmark(int pmark);
int UNDO_KQ_delete_pmark(int pmark);
