#include "fixtures/OMSnapshot.hpp"
#include "fixtures/InputMutator.hpp"
#include "fixtures/OMTestClasses.hpp"

#include "expressions/Velk_Expression.hpp"
#include "om/Velk_OMInternal.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

using namespace Velk;
using namespace Velk::Test;
namespace fs = std::filesystem;

namespace {

class PartFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestClasses();
        part = FreshSession();
        directory = fs::temp_directory_path() / ("velk_partfile_" + std::to_string(::getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override
    {
        Part::Testing::FailAtStep(0);
        OM::ResetSession();
        fs::remove_all(directory);
    }
    std::string File(std::string const& name) const { return (directory / name).string(); }

    /// A part with every attribute kind, references across the part and outside it.
    void Populate(PART_part* into)
    {
        Gadget* root = Gadget::Create(into->GetTag());
        Gadget* first = Gadget::Create(into->GetTag());
        Gadget* second = Gadget::Create(into->GetTag());
        root->SetName("Presse \xC3\x84");
        root->SetFile("bytes\x01\xff");
        root->SetCount(0);
        root->SetTolerance(0.1 + 0.2);
        root->SetEnabled(false);
        root->SetMask(0xFEDCBA9876543210ull);
        root->SetVersion(-3);
        root->AddChild(second);
        root->AddChild(first);  // link order is kept
        root->AddFriend(second);
        first->SetParent(root);
        first->SetPartner(second->GetTag());
        first->SetPlainTag(root->GetTag());
        first->SetNotifier(0, second->GetTag());
        first->SetNotifier(1, into->GetTag());
        first->SetItem(0, second);
        first->SetItem(1, root);
        first->SetValue(0, std::nan(""));
        first->SetValue(1, -0.0);
        first->SetValue(2, 1e308);
        first->SetMatrix(0, 1.0);
        first->SetMatrix(15, 1.0);
        first->SetPrecision(0.001);
        first->SetTransientCount(9);
        static std::vector<int> cache;
        first->SetCache(&cache);
        Probe* probe = Probe::Create();  // transient: never saved
        probe->SetHits(3);
        second->SetProbe(probe);           // a reference to a transient object loads as null
    }

    PART_part* part = nullptr;
    fs::path directory;
};

/// Runs sql on the file at path, as a tool that damages or edits part files would.
void Edit(std::string const& path, std::string const& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

/// The text of the first cell that query gives on the file at path.
std::string Query(std::string const& path, std::string const& query)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        if (auto const* cell = sqlite3_column_text(statement, 0))
            text = reinterpret_cast<const char*>(cell);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return text;
}

/// The table of a stored class and the column of one of its attributes (by number) in the file.
std::pair<std::string, std::string> TableAndColumn(std::string const& path, std::string const& className, int number)
{
    std::string const where = " FROM velk_classes WHERE name = '" + className + "'";
    std::string const columns = Query(path, "SELECT columns" + where);
    std::size_t index = 0;
    std::size_t at = 0;
    for (std::size_t next; (next = columns.find(';', at)) != std::string::npos || at < columns.size(); ++index) {
        std::string const column = columns.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (column.find(":" + std::to_string(number) + ":") != std::string::npos)
            return {Query(path, "SELECT table_name" + where), "a" + std::to_string(index)};
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    ADD_FAILURE() << className << " stores no attribute " << number;
    return {};
}

/// The four bytes of a stored tag, as an SQL blob's hexadecimal digits.
std::string LittleEndianHex(tag_t tag)
{
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", tag & 0xff, (tag >> 8) & 0xff, (tag >> 16) & 0xff, tag >> 24);
    return text;
}

std::string Bytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(PartFile, SaveAndLoadReadsBackEveryAttributeKind)
{
    Populate(part);
    std::string const path = File("gadgets.vprt");
    Part::SavePart(*part, path);
    EXPECT_EQ(part->GetFileName(), path);
    std::string saved = Snapshot(part->GetTag(), false, false);
    // What was saved differs only where a transient object was referenced.
    std::string const probeName = "m_probe=#";
    ASSERT_NE(saved.find(probeName), std::string::npos);

    OM::ResetSession();
    Gadget::initialiserRuns = 0;
    PART_part* loaded = Part::LoadPart(path);
    EXPECT_EQ(loaded->GetName(), "gadgets");
    EXPECT_EQ(Part::Context::GetWorkPartTag(), loaded->GetTag());
    std::string const reloaded = Snapshot(loaded->GetTag(), false, false);
    std::size_t const at = saved.find(probeName);
    saved.replace(at, saved.find(' ', at) - at, "m_probe=0");
    saved.erase(saved.find("Velk::Test::Probe"));  // transient objects are not saved
    EXPECT_EQ(reloaded, saved);
    EXPECT_EQ(Gadget::initialiserRuns, 0);  // no initialiser runs on load

    BaseTypes::IteratorByClass gadgets(*loaded, GadgetClassId);
    ASSERT_EQ(gadgets.size(), 3u);
    auto* root = static_cast<Gadget*>(*gadgets.begin());
    auto* first = static_cast<Gadget*>(*(gadgets.begin() + 1));
    EXPECT_EQ(first->GetTransientCount(), 3);  // transient attributes at their defaults
    EXPECT_EQ(first->GetCache(), nullptr);
    EXPECT_EQ(first->GetParent(), root);
    EXPECT_EQ(first->GetNotifier(1), loaded->GetTag());
    EXPECT_TRUE(std::isnan(first->GetValue(0)));
    EXPECT_TRUE(std::signbit(first->GetValue(1)));
    // Loaded links are live: deleting the second gadget clears the references to it.
    OM_delete_object(*(gadgets.begin() + 2));
    EXPECT_EQ(first->GetPartner(), 0u);
    EXPECT_EQ(first->GetItemsLength(), 1);
    EXPECT_EQ(root->GetChildren(), (std::vector<Gadget*>{first}));
}

TEST_F(PartFile, LoadingAnOpenFileReturnsItsPart)
{
    Populate(part);
    std::string const path = File("open.vprt");
    Part::SavePart(*part, path);
    EXPECT_EQ(Part::LoadPart(path), part);
    EXPECT_EQ(PART_ask_part_load_condition(nullptr, path.c_str(), nullptr), 1);
}

// A damaged file is refused with a clear error and nothing open changes.
TEST_F(PartFile, DamagedFilesAreRefusedAndNothingChanges)
{
    Populate(part);
    std::string const good = File("good.vprt");
    Part::SavePart(*part, good);
    std::string const bytes = Bytes(good);
    ASSERT_GT(bytes.size(), 4096u);

    struct Case {
        const char* name;
        std::string content;
        int code;
    };
    std::string notAPart = File("plain.db");
    {
        // A database that holds no part: an empty part file's database minus its tables.
        std::ofstream(notAPart, std::ios::binary) << bytes.substr(0, 100);
    }
    std::vector<Case> const cases = {
        {"garbage", std::string(5000, 'x'), Part::PART_FILE_NOT_A_PART},
        {"empty", "", Part::PART_FILE_NOT_A_PART},
        {"text", "velk part file\n", Part::PART_FILE_NOT_A_PART},
        {"header only", bytes.substr(0, 100), Part::PART_FILE_DAMAGED},
        {"truncated", bytes.substr(0, bytes.size() / 2), Part::PART_FILE_DAMAGED},
        {"last page gone", bytes.substr(0, bytes.size() - 4096), Part::PART_FILE_DAMAGED},
    };
    std::string const before = Snapshot();
    std::size_t const count = OM::LiveObjectCount();
    for (Case const& c : cases) {
        std::string const path = File(std::string(c.name) + ".vprt");
        std::ofstream(path, std::ios::binary) << c.content;
        try {
            Part::LoadPart(path);
            ADD_FAILURE() << c.name << " was loaded";
        } catch (Error::Exception const& e) {
            EXPECT_EQ(e.askCode(), c.code) << c.name << ": " << e.askText();
            EXPECT_NE(e.askText().find(path), std::string::npos) << c.name;
        }
        EXPECT_EQ(Snapshot(), before) << c.name;
        EXPECT_EQ(OM::LiveObjectCount(), count) << c.name;
    }
    PART_load_status_t status;
    EXPECT_EQ(PART_load(File("missing.vprt").c_str(), 0, &status), 0u);
    EXPECT_EQ(status.failed, 1);
    ASSERT_EQ(status.n_parts, 1);
    EXPECT_EQ(status.statuses[0], Part::PART_FILE_NOT_A_PART);
    PART_free_load_status(&status);
    EXPECT_EQ(status.statuses, nullptr);
}

// A file edited into damage the database itself cannot see (a reference to an object of another
// class, a description entry without a key, object counts at the integer limit, an integer beyond its
// attribute's type) is refused as damaged with the host's number, and nothing open changes.
// A stored link set that names a member more than once (small or large) loads with each member once, in
// the order of its first place; the others keep their order.
TEST_F(PartFile, RepeatedLinkSetMembersLoadOnce)
{
    for (int members : {3, 100}) {
        SCOPED_TRACE(members);
        part = FreshSession();
        Gadget* owner = Gadget::Create(part->GetTag());
        owner->SetName("owner");
        std::vector<Gadget*> children;
        for (int i = 0; i < members; ++i) {
            children.push_back(Gadget::Create(part->GetTag()));
            children.back()->SetName("c" + std::to_string(i));
            owner->AddChild(children.back());
        }
        std::string const path = File("links" + std::to_string(members) + ".vprt");
        Part::SavePart(*part, path);
        auto const [gadgets, column] = TableAndColumn(path, "Velk::Test::Gadget", 2011);
        // The set as stored, then its first and its last member again.
        std::string blob;
        for (Gadget* child : children)
            blob += LittleEndianHex(child->GetTag());
        blob += LittleEndianHex(children.front()->GetTag()) + LittleEndianHex(children.back()->GetTag());
        Edit(path, "UPDATE " + gadgets + " SET " + column + " = x'" + blob + "' WHERE tag = " +
                       std::to_string(owner->GetTag()));
        OM::ResetSession();
        PART_part* loaded = Part::LoadPart(path);
        Gadget* back = nullptr;
        for (OM::Object* object : OM::ObjectsOfClass(loaded->GetTag(), GadgetClassId))
            if (static_cast<Gadget*>(object)->GetName().utf8() == "owner")
                back = static_cast<Gadget*>(object);
        ASSERT_NE(back, nullptr);
        std::vector<std::string> names;
        for (Gadget* child : back->GetChildren())
            names.push_back(child->GetName().utf8());
        ASSERT_EQ(names.size(), static_cast<std::size_t>(members));
        for (int i = 0; i < members; ++i)
            EXPECT_EQ(names[static_cast<std::size_t>(i)], "c" + std::to_string(i));
        OM::ResetSession();
    }
}

// References load to their targets whether the target's row comes before or after the referencing one,
// in the same table or another, whichever table starts lower in tag order, with the stored tags close or
// far apart; every loaded target knows its referencers, in creation order, and their deletion rules act
// on them.
TEST_F(PartFile, ReferencesLoadToTheirTargetsWhateverTheRowOrder)
{
    for (auto [holderFirst, gap] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::string(holderFirst ? "a holder made first" : "a gadget made first") +
                     (gap ? ", thousands of tags unused between" : ""));
        part = FreshSession();
        if (holderFirst)
            Holder::Create(nullptr);
        std::vector<Gadget*> gadgets;
        auto gadget = [&] {
            gadgets.push_back(Gadget::Create(part->GetTag()));
            gadgets.back()->SetName("g" + std::to_string(gadgets.size() - 1));
            return gadgets.back();
        };
        Gadget* g0 = gadget();
        Holder* h0 = Holder::Create(g0);      // to an older object of the other table
        if (gap) {
            std::vector<Gadget*> deleted;
            for (int i = 0; i < 3000; ++i)
                deleted.push_back(Gadget::Create(part->GetTag()));
            for (Gadget* gone : deleted)
                OM_delete_object(gone);
        }
        gadget();
        Holder::Create(h0);                   // to an older object of its own table
        Holder::Create(g0);
        Gadget* g2 = gadget();
        g2->SetParent(g0);                    // backward in its own table
        g0->SetParent(g2);                    // forward in its own table
        Holder* h3 = Holder::Create(nullptr);
        Gadget* g3 = gadget();
        OM::Pattern::SetReference(h3, Holder::m_targetAttId, static_cast<OM::Object*>(g3));  // forward, other table
        g3->AddChild(g0);                     // a link set, resolved once every object is staged
        Holder::Create(g0);
        if (!holderFirst)
            Holder::Create(nullptr);
        std::string const saved = Snapshot(part->GetTag(), false, false);
        std::string const path = File("order.vprt");
        Part::SavePart(*part, path);

        OM::ResetSession();
        PART_part* loaded = Part::LoadPart(path);
        ASSERT_EQ(Snapshot(loaded->GetTag(), false, false), saved);
        std::vector<OM::Object*> const objects = OM::Internal::Session::Get().ObjectsInPart(loaded->GetTag());
        auto named = [&](std::string const& name) -> OM::Object* {
            for (OM::Object* object : OM::ObjectsOfClass(loaded->GetTag(), GadgetClassId))
                if (static_cast<Gadget*>(object)->GetName().utf8() == name)
                    return object;
            return nullptr;
        };
        OM::Object* const back0 = named("g0");
        ASSERT_NE(back0, nullptr);
        // g0's referencers, in creation order: h0, the holder after the one that refers to h0, g2 (its
        // parent), g3 (its child), the holder made after g3.
        std::vector<std::size_t> referencers;
        for (OM::Object* from : OM::AskReferencingObjects(back0))
            referencers.push_back(static_cast<std::size_t>(std::find(objects.begin(), objects.end(), from) - objects.begin()));
        std::size_t const shift = holderFirst ? 1 : 0;  // the part, then the first holder
        EXPECT_EQ(referencers, (std::vector<std::size_t>{2 + shift, 5 + shift, 6 + shift, 8 + shift, 9 + shift}));
        // Deleting g0 deletes the holders that refer to it (and the one that refers to h0), clears g2's
        // parent and leaves g3 without children.
        std::size_t const live = OM::LiveObjectCount();
        OM_delete_object(back0);
        EXPECT_EQ(OM::LiveObjectCount(), live - 5);
        EXPECT_EQ(static_cast<Gadget*>(named("g2"))->GetParent(), nullptr);
        EXPECT_TRUE(static_cast<Gadget*>(named("g3"))->GetChildren().empty());
        OM::ResetSession();
    }
}

TEST_F(PartFile, EditedFilesAreRefusedAsDamaged)
{
    Populate(part);
    Gadget* gadget = Gadget::Create(part->GetTag());
    Holder* holder = Holder::Create(gadget);
    // An object of a class whose table comes before the gadgets' (the host's classes are registered first).
    EXP_expression* expression = nullptr;
    ASSERT_EQ(EXP_create_system_exp(part->GetTag(), "2", "mm", &expression), 0);
    std::string const good = File("good.vprt");
    Part::SavePart(*part, good);
    auto const [holders, target] = TableAndColumn(good, "Velk::Test::Holder", 101);
    auto const [gadgets, parent] = TableAndColumn(good, "Velk::Test::Gadget", 2009);
    auto const [unused, count] = TableAndColumn(good, "Velk::Test::Gadget", 2001);
    auto const [also, items] = TableAndColumn(good, "Velk::Test::Gadget", 2015);
    std::string const holderTag = std::to_string(holder->GetTag());
    std::string const gadgetRow = " WHERE tag = " + std::to_string(gadget->GetTag());

    struct Case {
        const char* name;
        std::string sql;
        const char* says;
    };
    std::vector<Case> const cases = {
        {"reference to another class", "UPDATE " + gadgets + " SET " + parent + " = " + holderTag + gadgetRow,
         "Velk::Test::Holder where Velk::Test::Widget is required"},
        {"reference to an object of another class staged before it",
         "UPDATE " + gadgets + " SET " + parent + " = " + std::to_string(expression->GetTag()) + gadgetRow,
         "Velk::EXP_expression where Velk::Test::Widget is required"},
        {"tag stored twice", "UPDATE " + holders + " SET tag = " + std::to_string(gadget->GetTag()) + " WHERE tag = " + holderTag,
         "is stored twice"},
        {"array reference to another class", "UPDATE " + gadgets + " SET " + items + " = x'" + LittleEndianHex(holder->GetTag()) +
                                                 "'" + gadgetRow,
         "m_items refers to tag"},
        {"description key null", "INSERT INTO velk_part_file VALUES (NULL, 'x')", "without a key"},
        {"object counts at the limit", "UPDATE velk_classes SET object_count = 9223372036854775807", "object count"},
        {"negative object count", "UPDATE velk_classes SET object_count = -1", "object count"},
        {"int beyond its type", "UPDATE " + gadgets + " SET " + count + " = 9223372036854775807" + gadgetRow,
         "9223372036854775807, outside"},
        {"bool beyond its type", "UPDATE " + gadgets + " SET " + TableAndColumn(good, "Velk::Test::Gadget", 2003).second +
                                     " = 2" + gadgetRow,
         "outside [0, 1]"},
        {"units no integer", "UPDATE velk_part_file SET value = '1x' WHERE key = 'units'", "units"},
    };
    (void)unused;
    (void)also;
    (void)target;
    std::string const before = Snapshot();
    std::size_t const objects = OM::LiveObjectCount();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = File(std::string("edited") + std::to_string(&c - cases.data()) + ".vprt");
        fs::copy_file(good, path);
        Edit(path, c.sql);
        try {
            Part::LoadPart(path);
            ADD_FAILURE() << "loaded";
        } catch (Error::Exception const& e) {
            EXPECT_EQ(e.askCode(), Part::PART_FILE_DAMAGED) << e.askText();
            if (c.says != nullptr) {
                EXPECT_NE(e.askText().find(c.says), std::string::npos) << e.askText();
            }
        }
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(OM::LiveObjectCount(), objects);
    }
}

// A save through a link writes the link's target and keeps the link; a save over a file that another
// connection is writing is refused and that writer's commit stands; a load tells a locked and an
// unreadable file from a damaged one; a save clears the temporaries of saves whose process died.
TEST_F(PartFile, SavesRespectLinksLocksAndDeadTemporaries)
{
    Populate(part);
    std::string const real = File("real.vprt");
    Part::SavePart(*part, real);
    std::string const link = File("link.vprt");
    fs::create_symlink("real.vprt", link);
    std::string const countQuery = "SELECT SUM(object_count) FROM velk_classes";
    std::string const countBefore = Query(real, countQuery);
    Gadget::Create(part->GetTag());
    Part::SavePart(*part, link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(std::stoi(Query(real, countQuery)), std::stoi(countBefore) + 1);
    EXPECT_EQ(part->GetFileName(), link);

    // Another writer holds the file: the save is refused, its later commit is kept.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(real.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; INSERT INTO velk_part_file VALUES ('note', 'kept')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    Gadget::Create(part->GetTag());
    try {
        Part::SavePart(*part, link);
        ADD_FAILURE() << "saved over a file another connection is writing";
    } catch (Error::Exception const& e) {
        EXPECT_EQ(e.askCode(), Part::PART_FILE_LOCKED);
        EXPECT_NE(e.askText().find("another process is writing"), std::string::npos) << e.askText();
    }
    EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(Query(real, "SELECT value FROM velk_part_file WHERE key = 'note'"), "kept");

    // A load while a writer commits is refused as locked, not as damaged.
    std::string const copy = File("copy.vprt");
    fs::copy_file(real, copy);
    sqlite3* committer = nullptr;
    ASSERT_EQ(sqlite3_open(copy.c_str(), &committer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(committer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string const before = Snapshot();
    for (auto const& [file, code] : {std::pair<std::string, int>{copy, Part::PART_FILE_LOCKED},
                                     std::pair<std::string, int>{"/proc/self/mem", Part::PART_FILE_UNREADABLE}}) {
        try {
            Part::LoadPart(file);
            ADD_FAILURE() << file << " loaded";
        } catch (Error::Exception const& e) {
            EXPECT_EQ(e.askCode(), code) << e.askText();
        }
        EXPECT_EQ(Snapshot(), before);
    }
    sqlite3_exec(committer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(committer);
    sqlite3_close(writer);

    // The temporary of a save whose process died goes with the next save; a running one's stays.
    pid_t const child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    std::string const dead = real + ".saving." + std::to_string(child);
    std::string const running = real + ".saving." + std::to_string(::getppid());
    std::ofstream(dead) << "left by a killed save";
    std::ofstream(running) << "a save in progress";
    Part::SavePart(*part, link);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(running));
}

// A bounded fuzzing run over the loader: files with mutated bytes, and files whose cells an editor set
// to hostile values, are loaded or refused with a part file error; a refusal changes nothing open.
TEST_F(PartFile, MutatedFilesAreLoadedOrRefusedCleanly)
{
    Populate(part);
    std::string const good = File("good.vprt");
    Part::SavePart(*part, good);
    std::string const bytes = Bytes(good);
    std::vector<std::string> tables;
    for (int i = 1;; ++i) {
        std::string const name = Query(good, "SELECT name FROM sqlite_master WHERE type = 'table' LIMIT 1 OFFSET " +
                                                 std::to_string(i - 1));
        if (name.empty())
            break;
        tables.push_back(name);
    }
    ASSERT_GE(tables.size(), 3u);
    std::vector<std::string> const cells = {"NULL", "0", "-1", "1", "2", "9223372036854775807", "-9223372036854775808",
                                            "4294967296", "1e308", "'text'", "''", "x''", "x'01'", "x'0102030405'",
                                            "x'ffffffffffffffff'", "(SELECT MAX(tag) FROM o1)"};
    Velk::Test::InputMutator mutator(640202);
    std::mt19937 random(7);
    for (int i = 0; i < 250; ++i) {
        // What a refusal must leave: the state before this load (earlier loads stay open).
        std::string const before = Snapshot();
        std::size_t const objects = OM::LiveObjectCount();
        std::string const path = File("mutated" + std::to_string(i) + ".vprt");
        if (i % 2 == 0) {
            std::ofstream(path, std::ios::binary) << mutator.Mutate(bytes);
        } else {
            fs::copy_file(good, path);
            std::string const table = tables[random() % tables.size()];
            int const columns = std::stoi(Query(path, "SELECT COUNT(*) FROM pragma_table_info('" + table + "')"));
            std::string const column =
                Query(path, "SELECT name FROM pragma_table_info('" + table + "') LIMIT 1 OFFSET " +
                                std::to_string(random() % static_cast<unsigned>(columns)));
            Edit(path, "UPDATE " + table + " SET " + column + " = " + cells[random() % cells.size()] +
                           " WHERE rowid IN (SELECT rowid FROM " + table + " LIMIT 1 OFFSET " +
                           std::to_string(random() % 3) + ")");
        }
        try {
            ASSERT_NE(Part::LoadPart(path), part);
            Part::Context::SetWorkPart(part->GetTag());
        } catch (Error::Exception const& e) {
            ASSERT_TRUE(e.askCode() >= Part::PART_FILE_NOT_A_PART && e.askCode() <= Part::PART_FILE_UNREADABLE &&
                        e.askCode() != Part::PART_FILE_INJECTED_FAILURE)
                << "input " << i << ": " << e.askText();
            ASSERT_EQ(Snapshot(), before) << "input " << i;
            ASSERT_EQ(OM::LiveObjectCount(), objects) << "input " << i;
        } catch (std::exception const& e) {
            FAIL() << "input " << i << ": " << e.what();
        }
        fs::remove(path);
    }
}

// A stored class whose layout number differs from its registration is refused.
TEST_F(PartFile, LayoutMismatchIsRefused)
{
    auto registerShifting = [](std::uint32_t layout) {
        static int shiftingClassId = 0;
        return new OM::ClassRegistrant("Velk::Test::Shifting", 0, nullptr, &shiftingClassId, 100, 0x0, nullptr, 0,
                                       nullptr, "Velk::OM::TaggedObject", "Velk::Test::Shifting", 0, nullptr, 1,
                                       &Holder::CreateHolderCallback, &Holder::HolderObjectSize, nullptr, layout);
    };
    OM::ClassRegistrant* v1 = registerShifting(111);
    OM::ObjectFactory::CreateObject(v1->ClassId(), 1, nullptr);
    std::string const path = File("shifting.vprt");
    Part::SavePart(*part, path);
    OM::ClassRegistrant::Destroy(v1);
    OM::ClassRegistrant* v2 = registerShifting(222);
    OM::ResetSession();
    try {
        Part::LoadPart(path);
        ADD_FAILURE();
    } catch (Error::Exception const& e) {
        EXPECT_EQ(e.askCode(), Part::PART_FILE_CLASS_MISMATCH);
        EXPECT_NE(e.askText().find("Velk::Test::Shifting"), std::string::npos);
        EXPECT_NE(e.askText().find("layout number 111"), std::string::npos);
    }
    EXPECT_EQ(OM::LiveObjectCount(), 0u);
    OM::ClassRegistrant::Destroy(v2);
}

// A failure at any step of a load leaves every open part as it was; at any step of a save, the old file.
TEST_F(PartFile, InjectedFailureAtEveryStepChangesNothing)
{
    Populate(part);
    std::string const path = File("faults.vprt");
    Part::SavePart(*part, path);
    std::string const savedBytes = Bytes(path);
    PART_part* other = Part::CreatePart("other");
    Gadget::Create(other->GetTag())->SetName("open elsewhere");
    OM::ResetSession();
    PART_part* open = Part::CreatePart("open");
    Gadget::Create(open->GetTag())->SetName("already open");
    int const mark = UNDO_HM_set_mark("load");
    std::string const before = Snapshot();

    int failures = 0;
    for (int n = 1;; ++n) {
        Part::Testing::FailAtStep(n);
        try {
            Part::LoadPart(path);
            break;
        } catch (Error::Exception const& e) {
            ASSERT_EQ(e.askCode(), Part::PART_FILE_INJECTED_FAILURE) << e.askText();
            ASSERT_EQ(Snapshot(), before) << "step " << n;
            ++failures;
        }
    }
    Part::Testing::FailAtStep(0);
    EXPECT_GE(failures, 10);
    // A successful load under a mark is undone like any creation.
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(Snapshot(), before);
    UNDO_HM_delete_mark(mark, nullptr);

    PART_part* loaded = Part::LoadPart(path);
    Gadget::Create(loaded->GetTag())->SetName("changed");
    int saveFailures = 0;
    for (int n = 1;; ++n) {
        Part::Testing::FailAtStep(n);
        if (PART_save_as(loaded->GetTag(), path.c_str()) == 0)
            break;
        ASSERT_EQ(Bytes(path), savedBytes) << "step " << n;
        ++saveFailures;
    }
    EXPECT_GT(saveFailures, 5);
    EXPECT_NE(Bytes(path), savedBytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator{}), 1);  // no temporary left
}

TEST_F(PartFile, PartQueries)
{
    tag_t created = 0;
    ASSERT_EQ(PART_create_part("metric", 1, &created), 0);
    int units = -1;
    EXPECT_EQ(PART_ask_units(created, &units), 0);
    EXPECT_EQ(units, 1);
    char* name = nullptr;
    std::string const path = File("stripped.vprt");
    Part::SavePart(*part, path);
    EXPECT_EQ(PART_get_stripped_part_name(part->GetTag(), &name), 0);
    EXPECT_STREQ(name, "stripped");  // a part is named after its file
    SM_free(name);
    EXPECT_EQ(PART_ensure_part_fully_loaded(part->GetTag()), 0);
    EXPECT_EQ(CONTEXT_ask_root_part(), part->GetTag());
    EXPECT_EQ(PART_ask_part_load_condition(nullptr, File("../stripped.vprt").c_str(), nullptr), 2);
    EXPECT_EQ(PART_ask_part_load_condition(nullptr, File("unknown.vprt").c_str(), nullptr), 0);
}

TEST_F(PartFile, FarApartTagsAndAThrowingResolver)
{
    // Gadgets of this part with thousands of other objects' tags between them: no dense tag range.
    Gadget* root = Gadget::Create(part->GetTag());
    PART_part* other = Part::CreatePart("other");
    Gadget* outside = nullptr;
    for (int i = 0; i < 6000; ++i)
        outside = Gadget::Create(other->GetTag());
    Populate(part);
    Gadget* last = Gadget::Create(part->GetTag());
    last->SetParent(root);
    last->SetPartner(last->GetTag());
    root->AddChild(last);
    root->SetParent(outside);  // a reference out of the file goes to the resolver
    std::string const path = File("sparse.vprt");
    Part::SavePart(*part, path);

    // A resolver that fails while references resolve: nothing open changes.
    std::string const before = Snapshot();
    std::size_t const live = OM::LiveObjectCount();
    int asked = 0;
    Part::SetExternalTagResolver([&asked](std::string const&, tag_t) -> tag_t {
        ++asked;
        ERROR_raise(__FILE__, __LINE__, Part::PART_FILE_DAMAGED, "unresolvable");
    });
    fs::copy_file(path, File("copy.vprt"));  // the saved part is open: a load of its file returns it
    EXPECT_THROW(Part::LoadPart(File("copy.vprt")), Error::Exception);
    Part::SetExternalTagResolver(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(OM::LiveObjectCount(), live);

    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    BaseTypes::IteratorByClass gadgets(*loaded, GadgetClassId);
    ASSERT_EQ(gadgets.size(), 5u);
    auto* loadedRoot = static_cast<Gadget*>(*gadgets.begin());
    auto* loadedLast = static_cast<Gadget*>(*(gadgets.begin() + 4));
    EXPECT_EQ(loadedRoot->GetParent(), nullptr);  // the default resolver clears it
    EXPECT_EQ(loadedLast->GetParent(), loadedRoot);
    EXPECT_EQ(loadedLast->GetPartner(), loadedLast->GetTag());
    EXPECT_EQ(loadedRoot->GetChildren(), (std::vector<Gadget*>{loadedLast}));
    EXPECT_EQ(OM::AskReferencingObjects(loadedRoot), (std::vector<OM::Object*>{loadedLast}));
}
