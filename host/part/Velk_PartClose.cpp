// Closing a part: refused while another open part uses it, otherwise its objects are unloaded from the
// session (OM::UnloadPart) and the work and root part move to a part still open.
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Part.hpp"

#include "om/Velk_PartUnload.hpp"
#include "system/Velk_Error.hpp"

#include <string>

namespace Velk::Part {

namespace {

const bool g_messagesRegistered = [] {
    ERROR_register_message(PART_CLOSE_IN_USE, "The part is used by another open part");
    return true;
}();

bool IsAssemblyObject(OM::Object const* object)
{
    return object->IsOfClass(ASSY_instanceClassId) || object->IsOfClass(OCC_part_occurrenceClassId) ||
           object->IsOfClass(OCC_entity_occurrenceClassId);
}

}  // namespace

void ClosePart(PART_part& part)
{
    tag_t const closing = part.GetTag();
    // Objects of no part that refer into the part lose those references (OM::UnloadPart); an open part
    // that does keeps the part open.
    for (OM::Object* referencer : OM::ReferencersOfPart(closing)) {
        PART_part* user = PART_ask_part_of_object_p(referencer);
        if (user == nullptr)
            continue;
        if (IsAssemblyObject(referencer))
            VELK_RAISE(PART_CLOSE_IN_USE, "Cannot close part %s: it is a component of the open part %s",
                       part.GetName().c_str(), user->GetName().c_str());
        VELK_RAISE(PART_CLOSE_IN_USE, "Cannot close part %s: objects of the open part %s refer to it",
                   part.GetName().c_str(), user->GetName().c_str());
    }
    bool const wasWork = Context::GetWorkPartTag() == closing;
    bool const wasRoot = Context::GetActiveRootPartTag() == closing;
    OM::UnloadPart(closing);
    std::vector<PART_part*> const open = OpenParts();
    tag_t const newest = open.empty() ? 0 : open.back()->GetTag();
    if (wasWork)
        Context::SetWorkPart(newest);
    if (wasRoot)
        Context::SetRootPart(newest);
}

}  // namespace Velk::Part

int PART_close(Velk::tag_t part)
{
    auto* found = static_cast<Velk::PART_part*>(Velk::OM::TagToTypedPointer(part, Velk::PART_partClassId));
    if (found == nullptr)
        return Velk::OM::OM_INVALID_TAG;
    try {
        Velk::Part::ClosePart(*found);
        return 0;
    } catch (Velk::Error::Exception const& error) {
        return error.askCode();
    }
}
