/*
 * Keeps a table of integer tags, each standing for a body or a transform, and implements a
 * tag-based modelling interface on top of the immutable Body class. The SR_ calls look tags up,
 * hand the work to Body or the free functions beside it, and register results under new tags.
 * ES_solid_ask_solvra_tag brings host solids into the table, scaled to kernel units. The UNDO_KQ_
 * calls save and restore the whole table. All of this shares the single KernelState, which session
 * resets and part unloads trim through hooks.
 */
#include "solid/Velk_Kernel.hpp"

#include "om/Velk_SessionHooks.hpp"
#include "part/Velk_Assembly.hpp"
#include "solid/Velk_SolidBody.hpp"
#include "system/Velk_Error.hpp"

#include <cmath>
#include <iterator>
#include <map>
#include <optional>

using Velk::Solid::Body;

namespace {

// Whether body is set decides the kind; an empty Body is still a body. Copying an entity is cheap
// because Body copies share their geometry.
struct Entity {
    std::optional<Body> body;  // a body, else a transform
    Velk::Math::TransformMatrix transform;
};

// A full snapshot of the entity table rather than a list of changes, so each mark can be restored
// or deleted independently of the others.
struct Mark {
    int id = 0;
    std::map<int, Entity> entities;
};

struct KernelState {
    std::map<int, Entity> entities;
    // An entry may name an entity that has since been deleted, consumed or undone, so readers must
    // check the entity table before using the tag.
    std::map<Velk::tag_t, int> solidToKernel;  // host solid body to its kernel body
    std::vector<Mark> marks;                    // oldest first
    // Starts at 1, so 0 is free to mean "no body". Undo does not rewind it: a tag handed out after
    // a mark is not given to another entity once that mark is restored.
    int nextTag = 1;
    int nextMark = 1;
    int booleanCalls = 0;
    // Number of coming boolean calls that report failure without intersecting anything.
    int failingBooleans = 0;
    Velk::Solid::KernelScale scale;
};

KernelState& State()
{
    // Built on first use, so code that runs during static initialisation can reach it whatever the
    // order of source files.
    static KernelState state;
    return state;
}

// A fresh session starts with an empty kernel; the scale record is the host's setting and stays.
Velk::OM::Internal::SessionResetHook const resetKernel([] {
    KernelState& state = State();
    Velk::Solid::KernelScale const scale = state.scale;
    // Also restarts tags and marks at 1 and clears both boolean counters, so tags kept from before
    // the reset may name different entities afterwards.
    state = KernelState{};
    state.scale = scale;
});

// The kernel bodies of a part's solids end with the part.
Velk::OM::Internal::PartUnloadHook const forgetPartBodies([](Velk::tag_t part) {
    KernelState& state = State();
    for (auto at = state.solidToKernel.begin(); at != state.solidToKernel.end();) {
        Velk::OM::Object const* solid = Velk::OM::TagToPointer(at->first);
        // Solids whose tag no longer resolves are dropped too, whichever part they belonged to.
        if (solid == nullptr || solid->GetOMPartTag() == part) {
            state.entities.erase(at->second);
            at = state.solidToKernel.erase(at);
        } else {
            ++at;
        }
    }
});

// Occurrence transforms are handed out in kernel units: the assemblies read the factor from the scale
// record here.
bool const assembliesReadTheScale = [] {
    // The factor is read at each call, not captured here, so a later SetKernelScale takes effect
    // without registering again.
    Velk::OCC::SetPartToKernelFactorSource([] { return State().scale.partToKernel; });
    return true;
}();

// The operation text completes "Cannot ...", so callers pass a phrase such as "move a body". The
// reference holds until that entity is erased or the table is replaced by an undo or a reset;
// adding entities does not disturb it.
Entity& Find(int tag, const char* operation)
{
    auto found = State().entities.find(tag);
    if (found == State().entities.end())
        VELK_RAISE(Velk::Solid::BadKernelTag, "Cannot %s: kernel tag %d names no live entity.", operation, tag);
    return found->second;
}

Body& FindBody(int tag, const char* operation)
{
    Entity& entity = Find(tag, operation);
    if (!entity.body)
        VELK_RAISE(Velk::Solid::BadKernelTag, "Cannot %s: kernel tag %d is a transform, not a body.", operation, tag);
    return *entity.body;
}

int Add(Entity entity)
{
    int const tag = State().nextTag++;
    State().entities.emplace(tag, std::move(entity));
    return tag;
}

// Returns copies in the order of tags, so an index into the result is also an index into tags, and
// the bodies outlive the deletion of their entities. One bad tag raises before the caller has
// changed anything.
std::vector<Body> Bodies(std::span<int const> tags, const char* operation)
{
    std::vector<Body> bodies;
    bodies.reserve(tags.size());
    for (int tag : tags)
        bodies.push_back(FindBody(tag, operation));
    return bodies;
}

}  // namespace

namespace Velk::Solid {

KernelScale AskKernelScale()
{
    return State().scale;
}

void SetKernelScale(KernelScale scale)
{
    auto usable = [](double factor) { return std::isfinite(factor) && factor > 0.0; };
    // Both factors are checked before the store, so a rejected scale leaves the old one in force.
    if (!usable(scale.partToKernel) || !usable(scale.kernelToPart))
        VELK_RAISE(Message::InvalidArgument, "Kernel scale factors must be positive and finite: %.17g, %.17g.",
                   scale.partToKernel, scale.kernelToPart);
    State().scale = scale;
    // Kernel bodies of host solids are in the old units: they are made again on the next ask.
    State().solidToKernel.clear();
}

int RegisterKernelBody(Body const& body)
{
    return Add(Entity{body, {}});
}

Body const& AskKernelBody(int tag)
{
    return FindBody(tag, "read a kernel body");
}

bool IsKernelBody(int tag)
{
    auto found = State().entities.find(tag);
    return found != State().entities.end() && found->second.body.has_value();
}

std::size_t AskLiveKernelBodyCount()
{
    std::size_t count = 0;
    for (auto const& [tag, entity] : State().entities)
        count += entity.body ? 1 : 0;
    return count;
}

int AskBooleanCallCount()
{
    return State().booleanCalls;
}

void FailNextBooleans(int count)
{
    State().failingBooleans = count;
}

}  // namespace Velk::Solid

int ES_solid_ask_solvra_tag(Velk::tag_t solid)
{
    auto* body = static_cast<Velk::SOLID_body*>(Velk::OM::TagToTypedPointer(solid, Velk::SOLID_bodyClassId));
    if (body == nullptr)
        return 0;
    // Computed on every ask, so the kernel body follows edits to the host solid.
    Body const current = body->GetBody().Scaled(State().scale.partToKernel);
    auto found = State().solidToKernel.find(solid);
    if (found != State().solidToKernel.end()) {
        auto entity = State().entities.find(found->second);
        if (entity != State().entities.end() && entity->second.body) {
            // Replaced in place: the solid keeps its tag while its geometry is refreshed. If the
            // entity is gone, for example consumed by a boolean, the code below registers a new
            // one and overwrites the old mapping.
            entity->second.body = current;
            return found->second;
        }
    }
    int const tag = Velk::Solid::RegisterKernelBody(current);
    State().solidToKernel[solid] = tag;
    return tag;
}

void SR_ENTITY_copy_2(int body, int* copy, int* tracking)
{
    *copy = Add(Entity{FindBody(body, "copy a body").Copy(), {}});
    if (tracking != nullptr)
        *tracking = 0;
}

void SR_ENTITY_track_r_f(int) {}

void SR_ENTITY_copy(int entity, int* copy)
{
    Entity const& original = Find(entity, "copy an entity");
    *copy = Add(original.body ? Entity{original.body->Copy(), {}} : original);
}

void SR_ENTITY_delete_attribs(int) {}

void SR_ENTITY_delete(int count, int const* tags)
{
    // Unknown or repeated tags are ignored, since erasing a missing key does nothing.
    for (int i = 0; i < count; ++i)
        State().entities.erase(tags[i]);
}

void SR_TRANSF_create(Velk::Math::TransformMatrix const& matrix, int* transform)
{
    *transform = Add(Entity{std::nullopt, matrix});
}

void SR_BODY_transform(int body, int transform, double)
{
    Entity const& transformEntity = Find(transform, "move a body");
    if (transformEntity.body)
        VELK_RAISE(Velk::Solid::BadKernelTag, "Cannot move a body: kernel tag %d is a body, not a transform.", transform);
    Body& moved = FindBody(body, "move a body");
    // The tag now names the moved body. Snapshots held by marks keep the unmoved one, because
    // Transformed returns a new value.
    moved = moved.Transformed(transformEntity.transform);
}

void SR_TOPOL_range_array(std::span<int const> first, std::span<int const> second, SR_range_result_t* result)
{
    std::vector<Body> const a = Bodies(first, "measure a distance");
    std::vector<Body> const b = Bodies(second, "measure a distance");
    Velk::Solid::DistanceResult const distance = Velk::Solid::MinimumDistance(a, b);
    result->distance = distance.distance;
    result->point1 = distance.pointOnFirst;
    result->point2 = distance.pointOnSecond;
    // The distance result gives list positions; these turn them back into the caller's tags.
    result->body1 = first[distance.firstIndex];
    result->body2 = second[distance.secondIndex];
}

void SR_TOPOL_clash(int body, std::span<int const> others, int* count, std::vector<int>* clashes)
{
    Body const& target = FindBody(body, "test a clash");
    *count = 0;
    for (int other : others) {
        // Tools are tested one at a time so that each clashing tag can be reported; a single call
        // with the whole list would only tell that something clashed. Tags are appended to
        // clashes, while count starts from zero.
        Body const tool = FindBody(other, "test a clash");
        if (Velk::Solid::Clash(target, std::span<Body const>(&tool, 1))) {
            ++*count;
            if (clashes != nullptr)
                clashes->push_back(other);
        }
    }
}

SR_boolean_status_t SR_BODY_boolean_2(int target, std::span<int const> tools, SR_boolean_options_t const& options,
                                      std::vector<int>* results, int* tracking)
{
    if (tracking != nullptr)
        *tracking = 0;
    // Copies must be taken before the deletion below, which removes the entities they come from. A
    // bad tag raises here, with nothing consumed or counted yet.
    Body const targetBody = FindBody(target, "intersect bodies");
    std::vector<Body> const toolBodies = Bodies(tools, "intersect bodies");
    ++State().booleanCalls;
    // The kernel consumes target and tools, whatever the outcome.
    SR_ENTITY_delete(1, &target);
    SR_ENTITY_delete(static_cast<int>(tools.size()), tools.data());
    // A forced failure behaves like a real one: the call is counted, the inputs are gone and
    // results is left untouched.
    if (State().failingBooleans > 0) {
        --State().failingBooleans;
        return SR_boolean_result_failed;
    }
    std::vector<Body> pieces;
    try {
        pieces = Velk::Solid::Intersect(targetBody, toolBodies, options.tolerance);
    } catch (Velk::Error::Exception const& failure) {
        // The kernel reported errors: a status, not an exception. Anything else passes on.
        if (failure.askCode() != Velk::Solid::Message::BooleanFailure)
            throw;
        return SR_boolean_result_failed;
    }
    // Bodies that do not overlap give no pieces, so the status is ok with nothing appended.
    for (Body const& piece : pieces)
        results->push_back(Velk::Solid::RegisterKernelBody(piece));
    return SR_boolean_result_ok;
}

void SR_boolean_r_f(std::vector<int>*) {}

void SR_BODY_make_manifold_bodies(int body, std::vector<int>* bodies)
{
    std::vector<Body> const pieces = FindBody(body, "split a body").SplitIntoManifoldBodies();
    // The split is finished before the input is deleted, so a failure in it leaves the body under
    // its tag.
    SR_ENTITY_delete(1, &body);
    for (Body const& piece : pieces)
        bodies->push_back(Velk::Solid::RegisterKernelBody(piece));
}

void SR_BODY_ask_type(int body, int* type)
{
    *type = static_cast<int>(FindBody(body, "ask a body's type").GetType());
}

void SR_TOPOL_eval_mass_props(std::span<int const> bodies, double, double* amount)
{
    *amount = 0.0;
    for (int tag : bodies) {
        Body const& body = FindBody(tag, "evaluate mass properties");
        // Sheets add their area and every other type its volume: a solid of volume 8 and a sheet
        // of area 3 give 11. A mixed body adds just the volume of its solids, a wire 0.
        Velk::Solid::MassProperties const properties = body.GetMassProperties();
        *amount += body.GetType() == Velk::Solid::BodyType::Sheet ? properties.area : properties.volume;
    }
}

int UNDO_KQ_ask_default_partition(int* partition)
{
    *partition = 1;
    return 0;
}

int UNDO_KQ_set_pmark(int, int* pmark)
{
    Mark mark;
    mark.id = State().nextMark++;
    // Body copies share geometry, so the snapshot costs table entries, not new shapes.
    mark.entities = State().entities;
    State().marks.push_back(std::move(mark));
    *pmark = State().marks.back().id;
    return 0;
}

int UNDO_KQ_undo_to_pmark(int pmark)
{
    std::vector<Mark>& marks = State().marks;
    for (auto mark = marks.begin(); mark != marks.end(); ++mark) {
        if (mark->id != pmark)
            continue;
        // Copied, not moved, because the mark survives and can be undone to again. Later marks are
        // dropped: with marks 1, 2 and 3, undoing to 2 leaves 1 and 2. An unknown mark returns 1
        // and changes nothing.
        State().entities = mark->entities;
        marks.erase(std::next(mark), marks.end());
        return 0;
    }
    return 1;
}

int UNDO_KQ_delete_pmark(int pmark)
{
    std::vector<Mark>& marks = State().marks;
    for (auto mark = marks.begin(); mark != marks.end(); ++mark) {
        if (mark->id == pmark) {
            // Forgets the snapshot alone; the live entities and the later marks stay as they are.
            marks.erase(mark);
            return 0;
        }
    }
    return 1;
}
