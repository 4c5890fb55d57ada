/*
 * Measures and intersects the two sides of a crash on private copies of their solid bodies, so the
 * model's own bodies are never moved or cut. Execute clears old results, copies each side's solids
 * to where the crash placed them, and asks the kernel for the nearest points. Only at distance
 * zero does it go on to intersect the copies, type by type, and store volume, area and result
 * bodies. KernelBodies owns the temporary bodies between these steps. The stored result bodies
 * belong to the analyzer, which must delete them itself in Reset or cascade_destroy.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionCrashAnalyzer.hpp"

#include "geometry/Velk_Tolerance.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Entity.hpp"
#include "part/Velk_Part.hpp"
#include "solid/Velk_Kernel.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_L10N.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionObjectCreation.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/utilities/ind/Tarvic_ErrorTracker.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace Velk::Tarvic {

VELK_OM_REGISTER(CollisionCrashAnalyzer, "Velk::Tarvic::CollisionCrashAnalyzer", 0x80000006, 0x1000,
                 "Velk::OM::TaggedObject", "Velk::Tarvic::CollisionCrashAnalyzer", 0,
                 VELK_OM_SIZE(CollisionCrashAnalyzer), 0,
                 VELK_OM_ATT(CollisionCrashAnalyzer, m_intersectionVolume, 0x80000000, 0x1, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionCrashAnalyzer, m_intersectionArea, 0x80000001, 0x1, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionCrashAnalyzer, m_firstPeerPoint, 0x80000002, 0x1, 0x30006, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionCrashAnalyzer, m_secondPeerPoint, 0x80000003, 0x1, 0x30006, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionCrashAnalyzer, m_crash, 0x80000004, 0x804001, 0x4, 0x10000,
                             "Velk::Tarvic::CollisionCrash", nullptr),
                 VELK_OM_ATT(CollisionCrashAnalyzer, m_intersectionBodies, 0x80000005, 0x1, 0xffff0003, 0x0, nullptr,
                             nullptr));

namespace {

constexpr int TVC_CRASH_ANALYZER_BAD_PLACEMENT = 80000350;
// Also stands in when a caught error carries code 0, because IntersectTarget uses 0 for success.
constexpr int kBooleanFailed = Solid::Message::BooleanFailure;  // 671385
constexpr const char* kContext = "Tarvic::CollisionCrashAnalyzer";

// The initializer runs during static initialization, only for its side effect: it registers the
// text of the message that KernelPlacement raises.
const bool g_messagesRegistered = [] {
    ERROR_register_message(TVC_CRASH_ANALYZER_BAD_PLACEMENT,
                           "A crash element placement is not a placement (its last row is not 0 0 0 w with w "
                           "not 0).");
    return true;
}();

// Looks up both texts by key, with the default text passed along, and appends them as one item.
// Without a tracker it returns before any lookup, so callers need not test for null.
void Report(ErrorTracker* tracker, const char* mainKey, const char* mainDefault, const char* detailKey,
            const char* detailDefault)
{
    if (tracker == nullptr)
        return;
    tracker->Append(Memory::MakeShared<CollisionCrashAnalyzerErrorTracker>(
        System::L10N::Localize(__FILE__, mainKey, mainDefault, kContext),
        System::L10N::Localize(__FILE__, detailKey, detailDefault, kContext)));
}

// Writes a line such as: Rejected Geometry: tag 42 has class name "X". A tag that resolves to no
// object, or a class without a name, gives an empty name instead of reading through null.
void DeveloperLine(const char* prefix, tag_t tag)
{
    OM::Object const* object = OM::TagToPointer(tag);
    const char* className = object ? OM_ask_class_name(object->GetOMClassId()) : "";
    System::WriteLog(System::LogChannel::Developer, std::string(prefix) + "tag " + std::to_string(tag) +
                                                        " has class name \"" + (className ? className : "") + "\"");
}

/// Kernel bodies deleted when the owner goes, unless released: what the analysis makes stays owned
/// until it is handed on, so a kernel failure half way leaves nothing behind.
class KernelBodies {
public:
    KernelBodies() = default;
    // Copying is barred because two owners of the same tags would both delete them.
    KernelBodies(KernelBodies const&) = delete;
    KernelBodies& operator=(KernelBodies const&) = delete;
    ~KernelBodies() { Delete(); }

    void Add(int tag) { m_tags.push_back(tag); }
    std::vector<int> const& Tags() const { return m_tags; }
    bool Empty() const { return m_tags.empty(); }
    // The exchange leaves the list empty, so the destructor deletes nothing that was handed on.
    // From here the caller must delete the bodies or give them to another owner.
    std::vector<int> Release() { return std::exchange(m_tags, {}); }
    void Delete()
    {
        if (!m_tags.empty())
            SR_ENTITY_delete(static_cast<int>(m_tags.size()), m_tags.data());
        m_tags.clear();
    }

private:
    std::vector<int> m_tags;
};

// Kernel tags sorted by body type. The lists own nothing; whoever holds the bodies must still
// delete them.
struct BodiesByType {
    std::vector<int> solids;
    std::vector<int> sheets;
    std::vector<int> generals;
};

/// Splits bodies by type; bodies of any other type are deleted.
BodiesByType SplitByType(std::vector<int> const& bodies)
{
    BodiesByType split;
    for (int body : bodies) {
        int type = 0;
        SR_BODY_ask_type(body, &type);
        if (type == SR_BODY_type_solid)
            split.solids.push_back(body);
        else if (type == SR_BODY_type_sheet)
            split.sheets.push_back(body);
        else if (type == SR_BODY_type_general)
            split.generals.push_back(body);
        else
            SR_ENTITY_delete(1, &body);
    }
    return split;
}

/// The element placement as a kernel placement: translation in kernel units, divided by the last
/// element so that the last row is 0 0 0 1.
Math::TransformMatrix KernelPlacement(Math::TransformMatrix const& element, double partToKernel)
{
    auto const& m = element.values;
    // Dividing by a zero (or non-finite) last element, or ignoring a projective last row, would put the
    // bodies at a position the crash never had.
    if (!(m[12] == 0.0 && m[13] == 0.0 && m[14] == 0.0 && std::isfinite(m[15]) && m[15] != 0.0))
        VELK_RAISE(TVC_CRASH_ANALYZER_BAD_PLACEMENT,
                   "A crash element placement is not a placement: last row %.17g %.17g %.17g %.17g.", m[12], m[13],
                   m[14], m[15]);
    Math::TransformMatrix placement = element;
    for (int row = 0; row < 3; ++row)
        placement.values[static_cast<std::size_t>(row * 4 + 3)] *= partToKernel / m[15];
    placement.values[15] = 1.0;
    return placement;
}

/// Copies the solid of an entity (or entity occurrence) into the kernel at the placement when it can
/// be analyzed; logs what became of it.
void CopyAnalyzableSolid(tag_t tag, Math::TransformMatrix const& placement, double tolerance, const char* prefix,
                         ErrorTracker* tracker, KernelBodies& copies)
{
    // The filters run from cheap to specific. Things that are no entities and unsuitable types are
    // only logged, while light-weight bodies are also reported to the user, since they are visible
    // geometry that the result leaves out.
    if (!RM_is_entity(tag) && !OCC_is_entity_occurrence(tag)) {
        DeveloperLine("Rejected Geometry: ", tag);
        return;
    }
    int const type = RM_ask_entity_type(tag);
    if (type == RM_lightweight_body_type) {
        DeveloperLine("Filtered Geometry: ", tag);
        Report(tracker, "CollisionCrashAnalyzer_FacetBodiesFiltered_MainMessage", "Light Weight Geometry Filtered",
               "CollisionCrashAnalyzer_FacetBodiesFiltered_DetailMessage",
               "Light weight geometry is currently not supported for collision analysis and is not taken into "
               "account.");
        return;
    }
    if (type != RM_solid_body_type || RM_ask_entity_subtype(tag) != 0) {
        DeveloperLine("Rejected Geometry: ", tag);
        return;
    }
    DeveloperLine(prefix, tag);
    // An occurrence is a placed use of a body, so the kernel body is asked of its prototype. The
    // occurrence's own position has to be in the placement already; both callers multiply it in.
    tag_t const solid = OCC_is_entity_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag;
    int const kernelBody = ES_solid_ask_solvra_tag(solid);
    if (kernelBody == 0)
        return;
    int copy = 0;
    int tracking = 0;
    SR_ENTITY_copy_2(kernelBody, &copy, &tracking);
    // The copy gets its owner before the transform below, which may throw; a failure there then
    // still deletes it.
    copies.Add(copy);
    SR_ENTITY_track_r_f(tracking);
    SR_ENTITY_delete_attribs(copy);
    // A placement within 1e-10 of the identity needs no transform, and the copy stays exactly
    // where the original is.
    if (!MTX4_is_identity(placement, 1e-10)) {
        int transform = 0;
        SR_TRANSF_create(placement, &transform);
        // The kernel transform is not held by KernelBodies, so it is deleted by hand on both the
        // failing and the normal path.
        try {
            SR_BODY_transform(copy, transform, tolerance);
        } catch (...) {
            SR_ENTITY_delete(1, &transform);
            throw;
        }
        SR_ENTITY_delete(1, &transform);
    }
}

/// The entities of a part occurrence, its child occurrences searched too. Each entity occurrence
/// carries its own transform into the holding part (the product along its path), which is what places
/// it: the transform of the outermost occurrence alone would misplace bodies of nested sub-assemblies.
void CopySolidsOfPartOccurrence(tag_t occurrence, Math::TransformMatrix const& elementPlacement, double tolerance,
                                ErrorTracker* tracker, KernelBodies& copies)
{
    // The cycle starts from 0 and hands back the next entity through the same variable, so nothing
    // in the loop may change it. A non-zero return or a 0 entity ends it.
    tag_t entity = 0;
    while (OCC_cycle_ents_in_part_occ(occurrence, &entity) == 0 && entity != 0) {
        if (OCC_is_part_occurrence(entity)) {
            // The element placement goes down unchanged. Multiplying in this occurrence's
            // transform as well would count it twice, since each entity's own transform covers the
            // whole path.
            CopySolidsOfPartOccurrence(entity, elementPlacement, tolerance, tracker, copies);
            continue;
        }
        // Starts as the bare element placement, which stays in force when the occurrence transform
        // cannot be had.
        Math::TransformMatrix placement = elementPlacement;
        Math::TransformMatrix occurrenceTransform;
        if (OCC_ask_kq_transform_of_occ(entity, occurrenceTransform) == 0)
            MTX4_multiply(occurrenceTransform, elementPlacement, placement);
        CopyAnalyzableSolid(entity, placement, tolerance, "Subgeometry: ", tracker, copies);
    }
}

/// Kernel copies of one side of the crash.
void CopySide(std::vector<tag_t> const& geometry, Math::TransformMatrix const& elementMatrix, ErrorTracker* tracker,
              KernelBodies& copies)
{
    // Leaves before the matrix is checked, so a side without geometry does not raise the bad
    // placement error.
    if (geometry.empty())
        return;
    double const partToKernel = Solid::AskKernelScale().partToKernel;
    // The part's length tolerance is scaled as well, because the bodies are moved in kernel units.
    double const tolerance = EQ_ask_length_tolerance() * partToKernel;
    Math::TransformMatrix const elementPlacement = KernelPlacement(elementMatrix, partToKernel);
    for (tag_t tag : geometry) {
        Math::TransformMatrix placement = elementPlacement;
        if (OCC_is_occurrence(tag)) {
            tag_t const prototype = OCC_ask_prototype_of_occ(tag);
            // The load comes before the body is asked for, since a partly loaded part may not have
            // its solid body at hand.
            PART_ensure_part_fully_loaded(PART_ask_part_of_object(prototype));
            Math::TransformMatrix occurrenceTransform;
            if (OCC_ask_kq_transform_of_occ(tag, occurrenceTransform) == 0)
                // The occurrence carries the body into the part, then the element placement moves it.
                MTX4_multiply(occurrenceTransform, elementPlacement, placement);
        }
        if (OCC_is_part_occurrence(tag)) {
            DeveloperLine("Original: ", tag);
            // Passes elementPlacement, not the placement computed above: the entities inside bring
            // their own transforms. Only the branch for single bodies uses the combined one.
            CopySolidsOfPartOccurrence(tag, elementPlacement, tolerance, tracker, copies);
        } else {
            CopyAnalyzableSolid(tag, placement, tolerance, "Original: ", tracker, copies);
        }
    }
}

/// Intersects one target with tools under a kernel partition mark; collects the manifold result bodies.
int IntersectTarget(int target, std::vector<int> const& tools, KernelBodies& collected)
{
    if (target == 0 || tools.empty())
        return 0;
    int partition = 0;
    int mark = 0;
    UNDO_KQ_ask_default_partition(&partition);
    // Everything the kernel makes from here on can be rolled back to this mark, so the failure
    // paths need not delete the copies and half-made results one by one.
    UNDO_KQ_set_pmark(partition, &mark);
    int code = 0;
    // Remembers how many bodies earlier targets contributed; those are older than the mark and
    // survive a roll-back.
    std::size_t const collectedBefore = collected.Tags().size();
    try {
        int clashCount = 0;
        // The clash test comes first, so a target that meets none of the tools costs no copies and
        // no boolean, and returns 0 with nothing collected.
        SR_TOPOL_clash(target, tools, &clashCount, nullptr);
        if (clashCount > 0) {
            // The boolean works on copies because the same bodies are needed again: each tool
            // meets every target, and a solid takes part both in the solid pairing and in the
            // mixed one with sheets.
            int targetCopy = 0;
            SR_ENTITY_copy(target, &targetCopy);
            std::vector<int> toolCopies;
            for (int tool : tools) {
                int copy = 0;
                SR_ENTITY_copy(tool, &copy);
                toolCopies.push_back(copy);
            }
            SR_boolean_options_t options;
            options.intersect = true;
            options.tolerance = 1e-5;
            std::vector<int> results;
            int tracking = 0;
            if (SR_BODY_boolean_2(targetCopy, toolCopies, options, &results, &tracking) != SR_boolean_result_ok) {
                code = kBooleanFailed;
            } else {
                for (int result : results) {
                    std::vector<int> pieces;
                    // A boolean result may be non-manifold, for instance two blocks joined along
                    // one edge only. It is cut into manifold pieces, and solid, sheet and general
                    // pieces are kept while others, such as wires, are deleted.
                    SR_BODY_make_manifold_bodies(result, &pieces);
                    for (int piece : pieces) {
                        int type = 0;
                        SR_BODY_ask_type(piece, &type);
                        if (type == SR_BODY_type_solid || type == SR_BODY_type_sheet || type == SR_BODY_type_general)
                            collected.Add(piece);
                        else
                            SR_ENTITY_delete(1, &piece);
                    }
                }
                SR_boolean_r_f(&results);
            }
        }
    } catch (std::exception const& caught) {
        Error::Exception failure = Error::Severe::Convert(caught);
        failure.setLocation(__FILE__, __LINE__);
        // An error is turned into a return code, never 0, so that the roll-back below runs and the
        // caller sees the failure.
        code = failure.askCode() != 0 ? failure.askCode() : kBooleanFailed;
        if (MACH__checking_level >= 1)
            VELK_NOTE("SR_BODY_intersect_bodies failed %s (%d)", ERROR_decode(code).c_str(), code);
    }
    if (code != 0) {
        // The roll-back ends what this step made, the collected bodies included: forget them.
        UNDO_KQ_undo_to_pmark(mark);
        std::vector<int> kept = collected.Release();
        // With 3 bodies collected before and 2 added by this target, the list is cut back to 3.
        // Keeping the other 2 would have their owner delete tags that the roll-back has already
        // ended.
        kept.resize(collectedBefore);
        for (int tag : kept)
            collected.Add(tag);
    }
    // The mark is removed on both paths, after any roll-back that still needs it.
    UNDO_KQ_delete_pmark(mark);
    return code;
}

// Stops at the first target that fails and returns its code. Bodies from earlier targets stay in
// collected, for the caller to dispose of.
int IntersectLists(std::vector<int> const& targets, std::vector<int> const& tools, KernelBodies& collected)
{
    for (int target : targets)
        if (int const code = IntersectTarget(target, tools, collected); code != 0)
            return code;
    return 0;
}

}  // namespace

CollisionCrashAnalyzerErrorTracker::CollisionCrashAnalyzerErrorTracker(UString mainMessage, UString detailMessage)
    : m_mainMessage(std::move(mainMessage)), m_detailMessage(std::move(detailMessage))
{
}

CollisionCrashAnalyzer* CollisionCrashAnalyzerFactory::CreateFromCrash(CollisionCrash& crash)
{
    // The reference is set while the object is being made; Execute later reaches both elements
    // through this crash alone.
    return Detail::CreateTaggedInOwnerPart<CollisionCrashAnalyzer>(&crash, [&](CollisionCrashAnalyzer& analyzer) {
        OM::Pattern::SetReference(&analyzer, CollisionCrashAnalyzer::m_crashAttId, &crash);
    });
}

CollisionCrash* CollisionCrashAnalyzer::GetCrash() const
{
    return OM::Pattern::GetReference<CollisionCrash>(m_crash);
}

void CollisionCrashAnalyzer::GetFirstPeerPoint(Math::Point3& point) const
{
    point = {m_firstPeerPoint[0], m_firstPeerPoint[1], m_firstPeerPoint[2]};
}

void CollisionCrashAnalyzer::GetSecondPeerPoint(Math::Point3& point) const
{
    point = {m_secondPeerPoint[0], m_secondPeerPoint[1], m_secondPeerPoint[2]};
}

// Hands out tags, not ownership: the analyzer still deletes these bodies, so a caller who wants to
// keep one must copy it.
std::vector<int> CollisionCrashAnalyzer::GetIntersectionBodies() const
{
    return m_intersectionBodies.values();
}

void CollisionCrashAnalyzer::Reset()
{
    // Results of an analysis, not edits: written without undo like the crash the analysis reads.
    m_intersectionVolume = 0.0;
    m_intersectionArea = 0.0;
    // The tags are read and their bodies deleted before the attribute is emptied; afterwards
    // nothing would know which bodies to delete.
    std::vector<int> const bodies = m_intersectionBodies.values();
    if (!bodies.empty())
        SR_ENTITY_delete(static_cast<int>(bodies.size()), bodies.data());
    OM::Pattern::SetLength(this, m_intersectionBodiesAttId, 0);
}

void CollisionCrashAnalyzer::Execute(ErrorTracker* errorTracker)
{
    Reset();

    // The crash or its pair may be gone since the analyzer was made: nothing to analyze then.
    CollisionCrash const* crash = GetCrash();
    // Each step passes a null on, so one test of both elements below covers a missing crash, pair
    // or element.
    CollisionPair const* pair = crash ? crash->GetCollisionPair() : nullptr;
    CollisionElement const* first = pair ? pair->GetFirstElement() : nullptr;
    CollisionElement const* second = pair ? pair->GetSecondElement() : nullptr;

    // These own the side copies for the rest of the call and delete them at every exit, an
    // exception included.
    KernelBodies firstCopies;
    KernelBodies secondCopies;
    if (first != nullptr && second != nullptr) {
        Math::TransformMatrix firstMatrix;
        Math::TransformMatrix secondMatrix;
        crash->GetFirstElementMatrix(firstMatrix);
        crash->GetSecondElementMatrix(secondMatrix);
        CopySide(first->GetGeometry(), firstMatrix, errorTracker, firstCopies);
        CopySide(second->GetGeometry(), secondMatrix, errorTracker, secondCopies);
    }
    // Catches a missing element as well as a side whose geometry was all filtered out. The peer
    // points keep the values of an earlier run here, as Reset does not clear them.
    if (firstCopies.Empty() || secondCopies.Empty()) {
        Report(errorTracker, "CollisionCrashAnalyzer_EmptyCollisionBodiesWarning_MainMessage",
               "Empty collision partners", "CollisionCrashAnalyzer_EmptyCollisionBodiesWarning_DetailMessage",
               "At least one collision element of the crash could not be resolved into analyzable geometry.");
        return;
    }

    double const kernelToPart = Solid::AskKernelScale().kernelToPart;
    SR_range_result_t range;
    SR_TOPOL_range_array(firstCopies.Tags(), secondCopies.Tags(), &range);
    auto toPart = [kernelToPart](Math::Point3 const& point) {
        return OM::FixedArray<double, 3>{point.x * kernelToPart, point.y * kernelToPart, point.z * kernelToPart};
    };
    // The points are stored before the distance is tested, so they are also there for a mere
    // clearance violation. With kernelToPart = 1000, a kernel distance of 0.002 is 2 part units:
    // the call ends with volume and area 0 and no bodies.
    m_firstPeerPoint = toPart(range.point1);
    m_secondPeerPoint = toPart(range.point2);
    if (range.distance * kernelToPart > 0.0)
        return;

    BodiesByType const a = SplitByType(firstCopies.Tags());
    BodiesByType const b = SplitByType(secondCopies.Tags());
    KernelBodies collected;
    // Like meets like first, then the sheets of each side meet the solids of the other, with the
    // sheets as targets. Each call runs only while code is 0, so the first failure ends the
    // series. General bodies are not intersected.
    int code = IntersectLists(a.solids, b.solids, collected);
    if (code == 0)
        code = IntersectLists(a.sheets, b.sheets, collected);
    if (code == 0)
        code = IntersectLists(a.sheets, b.solids, collected);
    if (code == 0)
        code = IntersectLists(b.sheets, a.solids, collected);

    // The results get owners by type before the code is looked at, so on failure the bodies from
    // the pairings that did succeed are deleted on return.
    BodiesByType const results = SplitByType(collected.Release());
    KernelBodies solids;
    KernelBodies sheets;
    KernelBodies generals;
    for (int body : results.solids)
        solids.Add(body);
    for (int body : results.sheets)
        sheets.Add(body);
    for (int body : results.generals)
        generals.Add(body);
    if (code != 0) {
        // Volume and area 0 would read as "no penetration": say that the intersection is not known.
        Report(errorTracker, "CollisionCrashAnalyzer_IntersectionFailed_MainMessage", "Intersection failed",
               "CollisionCrashAnalyzer_IntersectionFailed_DetailMessage",
               "The solid kernel could not intersect the bodies of the crash; their intersection volume and area "
               "are not known.");
        return;
    }

    std::vector<int> bodies;
    if (!solids.Empty()) {
        double volume = 0.0;
        SR_TOPOL_eval_mass_props(solids.Tags(), 0.1, &volume);
        // Volume scales with the cube of the length factor and area with its square. With
        // kernelToPart = 1000, a kernel volume of 0.000002 becomes 2000 and a kernel area of
        // 0.0003 becomes 300.
        m_intersectionVolume = volume * kernelToPart * kernelToPart * kernelToPart;
        // Released only after the measurement, so that an error in it still deletes the solids.
        std::vector<int> const released = solids.Release();
        bodies.insert(bodies.begin(), released.begin(), released.end());
    }
    if (!sheets.Empty()) {
        double area = 0.0;
        SR_TOPOL_eval_mass_props(sheets.Tags(), 0.1, &area);
        m_intersectionArea = area * kernelToPart * kernelToPart;
        std::vector<int> const released = sheets.Release();
        // Inserting at the front puts the sheets before the solids already there, the order
        // promised for GetIntersectionBodies. Solids 7, 8 and sheet 5 give 5, 7, 8.
        bodies.insert(bodies.begin(), released.begin(), released.end());
    }
    // The length is set first because the elements are then written by index. From here on the
    // attribute is the only record of these bodies.
    OM::Pattern::SetLength(this, m_intersectionBodiesAttId, static_cast<int>(bodies.size()));
    for (std::size_t i = 0; i < bodies.size(); ++i)
        OM::Pattern::SetElement(this, m_intersectionBodiesAttId, m_intersectionBodies, static_cast<int>(i), bodies[i]);
    // The general bodies go with `generals`; the side copies with firstCopies and secondCopies.
}

void CollisionCrashAnalyzer::cascade_destroy()
{
    // The bodies go; the attributes are left as they are, the object leaving the session.
    std::vector<int> const bodies = m_intersectionBodies.values();
    if (!bodies.empty())
        SR_ENTITY_delete(static_cast<int>(bodies.size()), bodies.data());
    OM::TaggedObject::cascade_destroy();
}

}  // namespace Velk::Tarvic
