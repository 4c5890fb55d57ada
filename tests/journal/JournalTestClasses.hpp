// A small automation class written the way a generated journaling layer is, over a test builder:
//
//   "Test.ArrowFactory"   CreateArrowBuilder(part) -> builder tag   (a registered creator method)
//                         Fail(code)     raises a host error with the code (0: a std::runtime_error)
//                         Crash()        throws an int, which is no std::exception
//                         Nest(part)     CreateArrowBuilder, then Crash caught inside, then Commit
//                         Gather(part)   makes a selection list and a direction directly, then adds
//                                        the direction through the list's journalled interface (a nested
//                                        call naming objects its top-level call made)
//   "Test.ArrowBuilder"   property Length (double), property Label (string), Offset (sub-object:
//                         the builder's expression), Targets (sub-object: a selection list)
//
// Committing an arrow builder creates a direction through the journalled "VornOpen.Part" interface
// (a nested call) and returns its tag. A new builder's initialisation sets Length to 10 and
// Offset.Value to 2.5 through Korr_set_named_attribute_value, paused.
#pragma once

#include "journal/Velk_Korr.hpp"
#include "update/Velk_Builder.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace Velk {
class EXP_expression;
class SELECT_OBJECT_list;
}

namespace Velk::Test {

VELK_OM_CLASS_ID(ArrowBuilder);

class ArrowBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(ArrowBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_length);
    VELK_OM_ATTRIBUTE_ID(m_label);
    VELK_OM_ATTRIBUTE_ID(m_offset);
    VELK_OM_ATTRIBUTE_ID(m_targets);
    VELK_OM_FACTORY_METHOD(ArrowBuilder, Create, InitCreate)
    void InitCreate(PART_part* part);

    double GetLength() const { return m_length; }
    void SetLength(double length);
    UString GetLabel() const { return m_label.GetUString(); }
    void SetLabel(UString const& label);
    EXP_expression* GetOffset() const;
    SELECT_OBJECT_list* GetTargets() const;
    int validate_nothrow() override;
    tag_t commit() override;
    /// Set while the framework initialises the builder.
    bool initialising = false;

private:
    double m_length = 0.0;
    OM::Utf8String m_label;
    OM::Object* m_offset = nullptr;
    OM::Object* m_targets = nullptr;
};

namespace Arrow {

inline constexpr const char* FactoryClass = "Test.ArrowFactory";
inline constexpr const char* BuilderClass = "Test.ArrowBuilder";

int CreateArrowBuilder(PART_part* part, tag_t* builder);
int Fail(int code);
int Crash();
int Nest(PART_part* part, tag_t* builder);
int Gather(PART_part* part);
int GetLength(ArrowBuilder* builder, double* length);
int SetLength(ArrowBuilder* builder, double length);
int GetLabel(ArrowBuilder* builder, char** label);
int SetLabel(ArrowBuilder* builder, const char* label);
int GetOffset(ArrowBuilder* builder, EXP_expression** offset);
int GetTargets(ArrowBuilder* builder, SELECT_OBJECT_list** targets);
/// An exported C entry point of Crash.
extern "C" int XKR_TEST_ARROW_FACTORY_Crash();

/// Makes sure the classes are linked in.
void EnsureRegistered();

/// Records, into memory, a session of host and test calls that exercises every argument kind of the
/// host classes, nesting, a creator with defaults, a failing call and a selection list; the part is
/// named after a file in folder. Returns the recorded lines (header and a comment first).
std::vector<std::string> RecordSampleSession(std::filesystem::path const& folder);

}  // namespace Arrow

}  // namespace Velk::Test
