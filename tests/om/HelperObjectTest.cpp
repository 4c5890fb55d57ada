/*
 * Tests the object manager's helper containers (maps from objects or integers to objects, string
 * maps and tag sets) and the holder view of a gadget's optional attributes. A test begins with a
 * fresh session and one part, creates named gadgets to serve as keys, values and owners, changes a
 * helper, and compares its ordered contents with a literal or with a plain reference kept
 * alongside. Undo marks bracket changes that are to be taken back, so the state expected after an
 * undo is the one at the mark. Reloading ends the session, so what must be compared across it is
 * kept as names or strings, not as object pointers. A helper reaches the file when a Holder refers
 * to it, which is why the reload tests create one first.
 */
#include "fixtures/OMSnapshot.hpp"
#include "fixtures/OMTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_ObjectMap.hpp"
#include "om/Velk_StringMap.hpp"
#include "om/Velk_TagSet.hpp"
#include "part/Velk_PartFile.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <unistd.h>

using namespace Velk;
using namespace Velk::Test;
namespace fs = std::filesystem;

namespace {

// Shared set-up of the tests: a fresh part, a file path of its own and the naming and printing
// aids. After Reload the tests go on with the part it returns, because part still points into the
// session that was ended.
class HelperObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestClasses();
        part = FreshSession();
        // The process id and the test's name keep test processes running side by side from writing
        // the same file.
        path = (fs::temp_directory_path() / ("velk_helpers_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                             ".prt"))
                   .string();
        // Clears a file left by an earlier process that had the same id. A missing file is no
        // error for remove, so this also holds for the tests that save nothing.
        fs::remove(path);
    }
    void TearDown() override
    {
        OM::ResetSession();
        fs::remove(path);
    }
    // The name is what identifies a gadget in the expected texts, and it still does so after a
    // reload, when pointers are new.
    Gadget* Named(const char* name)
    {
        Gadget* gadget = Gadget::Create(part->GetTag());
        gadget->SetName(name);
        return gadget;
    }
    /// Saves the part and loads it into a fresh session: the loaded part.
    PART_part* Reload()
    {
        // The order matters: the part has to be written while its session is alive, and the
        // session is ended before loading so that nothing compared afterwards can come from the
        // old objects.
        Part::SavePart(*part, path);
        OM::ResetSession();
        return Part::LoadPart(path);
    }
    // The cast is unchecked, so a non-null object passed here must be a Gadget. Null gives the
    // text "null" and so shows up in a failed comparison instead of crashing.
    static std::string NameOf(OM::Object* object)
    {
        return object ? static_cast<Gadget*>(object)->GetName().utf8() : "null";
    }
    // Writes the entries in the map's own order, so comparing the text checks order as well as
    // contents. Entries a to c and b to c give "a=c b=c ", with a space after the last one too.
    template <class Map>
    static std::string Entries(Map const* map)
    {
        std::string text;
        for (auto const& [key, value] : map->ask_entries()) {
            // The key bound here is const, and decay strips that. Without it an int key would not
            // match int and would go to NameOf, which does not compile for it.
            if constexpr (std::is_same_v<std::decay_t<decltype(key)>, int>)
                text += std::to_string(key);
            else
                text += NameOf(key);
            text += "=" + NameOf(value) + " ";
        }
        return text;
    }

    PART_part* part = nullptr;
    std::string path;
};

}  // namespace

// Walks one map through its single-entry operations. Entries stand in the order their keys first
// came in, and each expected text depends on the calls before it.
TEST_F(HelperObject, ObjectMapSetsReplacesInsertsAndRemoves)
{
    Gadget *a = Named("a"), *b = Named("b"), *c = Named("c");
    // The owner here is a gadget, not the part; the map takes its part from that owner.
    OM_object_map* map = OM_object_mapFactory::create(a);
    EXPECT_EQ(map->GetOMPartTag(), part->GetTag());
    EXPECT_EQ(map->GetOwner(), a);

    map->set_value(a, b);
    map->set_value(b, c);
    map->set_value(a, c);                 // replaces, keeps the entry's place
    EXPECT_FALSE(map->insert(a, b));      // the first value stays
    EXPECT_TRUE(map->insert(c, a));
    map->set_value(nullptr, a);           // no key, no entry
    // a was entered first and stays first although its value changed from b to c. The refused
    // insert and the null key left no trace.
    EXPECT_EQ(Entries(map), "a=c b=c c=a ");
    using Pairs = std::vector<std::pair<OM::Object*, OM::Object*>>;
    // The comparison is exact. The three lists after this one fail for different reasons: the
    // first lacks an entry, the second has the last two swapped, and the third gives c the value b
    // instead of a.
    EXPECT_TRUE(map->has_entries(map->ask_entries()));
    EXPECT_FALSE(map->has_entries(Pairs{{a, c}, {b, c}}));
    EXPECT_FALSE(map->has_entries(Pairs{{a, c}, {c, a}, {b, c}}));
    EXPECT_FALSE(map->has_entries(Pairs{{a, c}, {b, c}, {c, b}}));
    EXPECT_EQ(map->find_value(b), c);
    EXPECT_EQ(map->find_value(nullptr), nullptr);

    map->set_value(b, nullptr);           // a null value removes the entry
    EXPECT_FALSE(map->has_key(b));
    EXPECT_TRUE(map->remove_key(a));
    EXPECT_FALSE(map->remove_key(a));
    EXPECT_EQ(Entries(map), "c=a ");
    map->remove_all();
    EXPECT_EQ(map->ask_count(), 0);
}

// Filling in one store enters what insert would, one pair at a time: keys already there and repeated
// keys keep their first value, null pairs are skipped, and undo takes the whole fill back.
TEST_F(HelperObject, ObjectMapFillsInOneStoreAsInsertWould)
{
    Gadget *a = Named("a"), *b = Named("b"), *c = Named("c"), *d = Named("d");
    OM_object_map* map = OM_object_mapFactory::create(part);
    map->set_value(a, b);
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Fill\"");
    // With a=b already there, b=c and d=a enter and the result is 2. The pair for a meets an
    // existing key, the second pair for b a repeated one, and the two pairs with a null are passed
    // over.
    EXPECT_EQ(map->insert_all({{a, c}, {b, c}, {nullptr, a}, {c, nullptr}, {b, d}, {d, a}}), 2);
    EXPECT_EQ(Entries(map), "a=b b=c d=a ");
    EXPECT_EQ(map->find_value(d), a);
    EXPECT_EQ(map->insert_all({{a, d}}), 0);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Fill\""), 0);
    // Undoing to a mark does not use it up, so it is deleted separately.
    UNDO_HM_delete_mark(mark, "\"Fill\"");
    EXPECT_EQ(Entries(map), "a=b ");
    // Asks the look-up as well as the entry list, since an undo has to put both right.
    EXPECT_FALSE(map->has_key(d));
}

// An entry goes as a whole when its key or its value is deleted: the two arrays never fall out of step.
TEST_F(HelperObject, MapEntriesOfDeletedObjectsDisappearAndUndoBringsThemBack)
{
    Gadget *a = Named("a"), *b = Named("b"), *c = Named("c"), *d = Named("d");
    OM_object_map* map = OM_object_mapFactory::create(part);
    OM_int_object_map* numbers = OM_int_object_mapFactory::create(part);
    map->set_value(a, b);
    map->set_value(b, c);
    map->set_value(c, d);
    map->set_value(d, b);
    // Gives 10=d, 11=b, 12=d and 13=b, so deleting b takes out the second and fourth entries and
    // the others have to close up in order.
    for (int i = 0; i < 4; ++i)
        numbers->set_value(10 + i, i % 2 ? b : d);
    std::string const before = Snapshot();
    // These are plain pointers. They match again after the undo because a deleted object comes
    // back at its old address.
    auto const numberEntries = numbers->ask_entries();

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Delete\"");
    OM_delete_object(b);  // the key of one entry, the value of two
    EXPECT_EQ(Entries(map), "c=d ");
    EXPECT_EQ(Entries(numbers), "10=d 12=d ");
    // The count alone differs by now, two entries against four.
    EXPECT_FALSE(numbers->has_entries(numberEntries));
    OM_delete_object(d);
    EXPECT_EQ(map->ask_count(), 0);
    EXPECT_EQ(numbers->ask_count(), 0);

    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Delete\""), 0);
    UNDO_HM_delete_mark(mark, "\"Delete\"");
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Entries(map), "a=b b=c c=d d=b ");
    EXPECT_TRUE(numbers->has_entries(numberEntries));
}

// Look-ups stay right when entries move under the map: a removal shifts the later entries, and undo
// puts removed entries back in their old places.
TEST_F(HelperObject, MapLookupsFollowEntriesThatMove)
{
    // The first five keys share the value k0 and k5 has one of its own, so a look-up of k5 that
    // lands a place too early is noticed.
    std::vector<Gadget*> keys;
    for (int i = 0; i < 6; ++i)
        keys.push_back(Named(("k" + std::to_string(i)).c_str()));
    Gadget* value = Named("v");
    OM_object_map* map = OM_object_mapFactory::create(part);
    for (Gadget* key : keys)
        map->set_value(key, key == keys[5] ? value : keys[0]);
    // Looking up all keys before the removal makes sure that whatever the map remembers about
    // their places dates from before the entries move.
    for (Gadget* key : keys)
        ASSERT_NE(map->find_value(key), nullptr);  // every key looked up once

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Remove\"");
    EXPECT_TRUE(map->remove_key(keys[1]));
    // Removing k1 moved k5 from place 5 to place 4.
    EXPECT_EQ(map->find_value(keys[5]), value);
    EXPECT_FALSE(map->has_key(keys[1]));
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Remove\""), 0);
    UNDO_HM_delete_mark(mark, "\"Remove\"");
    EXPECT_EQ(map->find_value(keys[1]), keys[0]);
    EXPECT_EQ(map->find_value(keys[5]), value);
    // The restored entry must be found and changed in place. If the map took k1 for missing, the
    // text below would end in a second k1.
    map->set_value(keys[1], value);
    EXPECT_EQ(Entries(map), "k0=k0 k1=v k2=k0 k3=k0 k4=k0 k5=v ");
}

// Covers the four kinds of helper at once, with one map owned by the part as the counterexample
// that must survive.
TEST_F(HelperObject, HelpersAreDeletedWithTheirOwner)
{
    Gadget* owner = Named("owner");
    // Tags are kept instead of pointers because they can still be asked about after the deletion:
    // the tag of a deleted object resolves to null.
    tag_t const map = OM_object_mapFactory::create(owner)->GetOMTag();
    tag_t const numbers = OM_int_object_mapFactory::create(owner)->GetOMTag();
    tag_t const strings = OM::StringMapFactory::create(owner)->GetOMTag();
    tag_t const tags = OM::TagSetFactory::object(owner)->GetOMTag();
    tag_t const partOwned = OM_object_mapFactory::create(part)->GetOMTag();

    OM_delete_object(owner);
    for (tag_t tag : {map, numbers, strings, tags})
        EXPECT_EQ(OM::TagToPointer(tag), nullptr) << tag;
    EXPECT_NE(OM::TagToPointer(partOwned), nullptr);
}

// Setting an existing key replaces its value, and the entries come sorted by key whatever order
// they were set in.
TEST_F(HelperObject, StringMapKeepsKeysOnceInBytewiseOrder)
{
    OM::StringMap* map = OM::StringMapFactory::create(part);
    map->SetValue("beta", "2");
    map->SetValue("\xC3\x84rger", "umlaut");  // bytes above ASCII sort last
    map->SetValue("Alpha", "1");
    map->SetValue("beta", "two");
    map->SetValue("", "empty key");
    ASSERT_EQ(map->GetCount(), 4);
    std::vector<std::pair<UString, UString>> const entries = map->GetEntries();
    std::vector<std::string> keys;
    for (auto const& [key, value] : entries)
        keys.push_back(key.utf8());
    // The empty key is a valid one and sorts first. A capital A (0x41) comes before b (0x62), and
    // the umlaut's first byte, 0xC3, after both. Five calls left four keys because beta was set
    // twice.
    EXPECT_EQ(keys, (std::vector<std::string>{"", "Alpha", "beta", "\xC3\x84rger"}));
    EXPECT_EQ(map->FindValue("beta")->utf8(), "two");
    EXPECT_FALSE(map->FindValue("gamma").has_value());
    EXPECT_TRUE(map->RemoveKey("Alpha"));
    EXPECT_FALSE(map->RemoveKey("Alpha"));
    EXPECT_FALSE(map->HasKey("Alpha"));

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Clear\"");
    map->RemoveAll();
    map->SetValue("new", "value");
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Clear\""), 0);
    UNDO_HM_delete_mark(mark, "\"Clear\"");
    // The three are the empty key, beta and the umlaut key; Alpha was removed before the mark and
    // stays gone.
    EXPECT_EQ(map->GetCount(), 3);
    EXPECT_FALSE(map->HasKey("new"));
}

// Thousands of new keys, new values, repeated values and removals in many undo steps: the entries are a
// sorted reference's at every step, after undoing to each mark in turn (a clearing one too), and after a
// save and reload.
TEST_F(HelperObject, StringMapOfManyEntriesFollowsAReferenceThroughUndoAndReload)
{
    OM::StringMap* map = OM::StringMapFactory::create(part);
    // Without this holder the map would be left out of the file and the at(0) after the reload
    // would throw.
    Holder::Create(map);
    // std::string compares bytes as unsigned values, so this map's order is the one the string map
    // must show.
    std::map<std::string, std::string> reference;
    auto entries = [](std::map<std::string, std::string> const& from) {
        std::vector<std::pair<UString, UString>> out;
        for (auto const& [key, value] : from)
            out.emplace_back(UString(key), UString(value));
        return out;
    };
    // The seed is fixed and the numbers are taken by remainder, so a failing run can be repeated
    // exactly, on other platforms too.
    std::mt19937 random(20);
    std::vector<std::pair<UNDO_HM_mark_t, std::map<std::string, std::string>>> marks;
    for (int step = 0; step < 3000; ++step) {
        // Marks fall on steps 0, 300 and so on up to 2700, ten in all, each with a copy of the
        // reference as it was just before that step. The first copy is empty.
        if (step % 300 == 0)
            marks.emplace_back(UNDO_HM_set_mark("\"Strings\""), reference);
        // With 1500 keys and four values over 3000 steps, keys come up repeatedly and often with
        // the value they already have.
        std::string const key = "k" + std::to_string(random() % 1500);
        std::string const value = "v" + std::to_string(random() % 4);
        if (random() % 4 == 0) {
            // The reference's erase reports whether the key was there, which is just what
            // RemoveKey has to answer.
            EXPECT_EQ(map->RemoveKey(UString(key)), reference.erase(key) == 1) << key;
        } else {
            map->SetValue(UString(key), UString(value));
            reference[key] = value;
        }
        if (step % 97 == 0) {
            ASSERT_EQ(map->GetEntries(), entries(reference)) << "step " << step;
        }
    }
    EXPECT_EQ(map->GetEntries(), entries(reference));
    marks.emplace_back(UNDO_HM_set_mark("\"Clear\""), reference);
    map->RemoveAll();
    map->SetValue("after", "clear");
    // Goes from the newest mark to the oldest, so each undo reaches further back than the one
    // before. The first one takes back the clearing.
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
        ASSERT_EQ(UNDO_HM_undo_to_mark(mark->first, nullptr), 0);
        EXPECT_EQ(map->GetEntries(), entries(mark->second)) << "mark " << (marks.rend() - mark);
        // The oldest mark is left standing, so the values set below are entered with a mark still
        // in place.
        if (mark + 1 != marks.rend())
            UNDO_HM_delete_mark(mark->first, nullptr);
    }
    // 7919 shares no factor with 2000, so the remainders hit each number below 2000 once, in
    // scattered order: i = 1 gives n1919 and i = 2 gives n1838. The map was empty after the last
    // undo, hence exactly 2000 entries.
    for (int i = 0; i < 2000; ++i)
        map->SetValue(UString("n" + std::to_string(i * 7919 % 2000)), UString(std::to_string(i)));
    std::vector<std::pair<UString, UString>> const saved = map->GetEntries();
    ASSERT_EQ(saved.size(), 2000u);
    PART_part* loaded = Reload();
    auto* loadedMap = static_cast<OM::StringMap*>(OM::ObjectsOfClass(loaded->GetTag(), OM::StringMapClassId).at(0));
    EXPECT_EQ(loadedMap->GetEntries(), saved);
    for (std::size_t i = 0; i < saved.size(); i += 97)
        EXPECT_EQ(loadedMap->FindValue(saved[i].first), saved[i].second) << saved[i].first.utf8();
}

// A tag set keeps the order of adding: b comes first although a was created before it.
TEST_F(HelperObject, TagSetHoldsLiveObjectsOnce)
{
    Gadget *a = Named("a"), *b = Named("b");
    OM::TagSet* set = OM::TagSetFactory::object(part->GetTag());
    EXPECT_TRUE(set->AddTag(b->GetOMTag()));
    EXPECT_TRUE(set->AddTag(a->GetOMTag()));
    EXPECT_FALSE(set->AddTag(a->GetOMTag()));
    // Zero and a tag that resolves to no object are refused by the return value, without raising
    // an error.
    EXPECT_FALSE(set->AddTag(0));
    EXPECT_FALSE(set->AddTag(999999));  // names no object
    EXPECT_EQ(set->GetTags(), (std::vector<tag_t>{b->GetOMTag(), a->GetOMTag()}));

    // Read before the deletion, since b may not be used afterwards.
    tag_t const bTag = b->GetOMTag();
    OM_delete_object(b);
    EXPECT_FALSE(set->HasTag(bTag));
    EXPECT_EQ(set->GetCount(), 1);
    EXPECT_TRUE(set->RemoveTag(a->GetOMTag()));
    EXPECT_FALSE(set->RemoveTag(a->GetOMTag()));
    set->AddTag(a->GetOMTag());
    set->Clear();
    EXPECT_EQ(set->GetCount(), 0);
}

// What a persistent attribute holds comes back from the file with its entries; a helper that only a
// transient attribute (or nothing) holds is a cache and is left out.
TEST_F(HelperObject, SavedWhileAPersistentAttributeHoldsThem)
{
    Gadget *a = Named("a"), *b = Named("b");
    OM_object_map* map = OM_object_mapFactory::create(a);
    map->set_value(a, b);
    map->set_value(b, a);
    OM_int_object_map* numbers = OM_int_object_mapFactory::create(a);
    numbers->set_value(-7, b);
    OM::StringMap* strings = OM::StringMapFactory::create(b);
    strings->SetValue("key", "Wert \xC3\xA4");
    OM::TagSet* tags = OM::TagSetFactory::object(b);
    tags->AddTag(a->GetOMTag());
    // One holder for each helper is the persistent reference that brings it into the file.
    for (OM::Object* helper : std::initializer_list<OM::Object*>{map, numbers, strings, tags})
        Holder::Create(helper);
    OM_object_mapFactory::create(a)->set_value(a, a);  // held by nothing persistent
    EXPECT_EQ(OM::ObjectsOfClass(part->GetTag(), OM_object_mapClassId).size(), 2u);

    PART_part* loaded = Reload();
    // Two maps in the session became one in the file, the one with a holder. Being owned by a did
    // not save the other.
    EXPECT_EQ(OM::ObjectsOfClass(loaded->GetTag(), OM_object_mapClassId).size(), 1u);
    std::vector<OM::Object*> const gadgets = OM::ObjectsOfClass(loaded->GetTag(), GadgetClassId);
    ASSERT_EQ(gadgets.size(), 2u);
    auto* loadedMap = static_cast<OM_object_map*>(OM::ObjectsOfClass(loaded->GetTag(), OM_object_mapClassId)[0]);
    EXPECT_EQ(Entries(loadedMap), "a=b b=a ");
    // Gadgets are listed in creation order, so gadgets[0] is the loaded a and gadgets[1] the
    // loaded b.
    EXPECT_EQ(loadedMap->GetOwner(), gadgets[0]);
    auto* loadedNumbers =
        static_cast<OM_int_object_map*>(OM::ObjectsOfClass(loaded->GetTag(), OM_int_object_mapClassId)[0]);
    EXPECT_EQ(Entries(loadedNumbers), "-7=b ");
    auto* loadedStrings = static_cast<OM::StringMap*>(OM::ObjectsOfClass(loaded->GetTag(), OM::StringMapClassId)[0]);
    EXPECT_EQ(loadedStrings->FindValue("key")->utf8(), "Wert \xC3\xA4");
    auto* loadedTags = static_cast<OM::TagSet*>(OM::ObjectsOfClass(loaded->GetTag(), OM::TagSetClassId)[0]);
    // The new tag of a is the old tag of the part: it must not be taken for the part's.
    EXPECT_EQ(loadedTags->GetTags(), std::vector<tag_t>{gadgets[0]->GetOMTag()});

    // Loaded helpers still follow their keys and owners.
    OM_delete_object(gadgets[1]);
    // b was the value of one map entry and the key of the other, and the value of the single
    // number entry, so both maps end up empty. The string map was owned by b and went with it.
    EXPECT_EQ(loadedMap->ask_count(), 0);
    EXPECT_EQ(loadedNumbers->ask_count(), 0);
    EXPECT_TRUE(OM::ObjectsOfClass(loaded->GetTag(), OM::StringMapClassId).empty());
}

// An optional attribute counts as present once it has been set, and that presence has to come
// through the file along with the value.
TEST_F(HelperObject, OptionalAttributesAreSeenThroughTheHolder)
{
    Gadget* gadget = Named("g");
    EXPECT_TRUE(gadget->GetOptionalAttributes().IsEmpty());
    gadget->SetPrecision(0.25);
    // The view belongs to the gadget of this session and is not used after the reload; the loaded
    // gadget is asked for a new one.
    OM::OptAttValue const holder = gadget->GetOptionalAttributes();
    EXPECT_EQ(holder.GetObject(), gadget);
    EXPECT_EQ(holder.GetCount(), 1);
    EXPECT_TRUE(holder.Has(Gadget::m_precisionAttId));
    EXPECT_EQ(holder.GetAttributes(), std::vector<OM::AttributeId>{Gadget::m_precisionAttId});

    PART_part* loaded = Reload();
    auto* back = static_cast<Gadget*>(OM::ObjectsOfClass(loaded->GetTag(), GadgetClassId).at(0));
    EXPECT_TRUE(back->GetOptionalAttributes().Has(Gadget::m_precisionAttId));
    // 0.25 is exact in binary, so comparing without a tolerance is right here.
    EXPECT_EQ(back->GetPrecision(), 0.25);
}

namespace {

/// What a map of objects to objects holds, kept the plain way: the entries in order, searched one by one.
struct ReferenceMap {
    // Null values are not stored, which is what lets Value use null to mean that a key is missing.
    std::vector<std::pair<OM::Object*, OM::Object*>> entries;

    // The iterator holds until entries changes, so callers use it at once and look again after a
    // change.
    auto Find(OM::Object const* key)
    {
        return std::find_if(entries.begin(), entries.end(), [key](auto const& entry) { return entry.first == key; });
    }
    OM::Object* Value(OM::Object const* key)
    {
        auto const at = Find(key);
        return at == entries.end() ? nullptr : at->second;
    }
    // Follows the map's set_value: a null value removes the entry, a known key keeps its place and
    // a new one goes to the end. A null key is not filtered out here, so callers must not pass
    // one.
    void Set(OM::Object* key, OM::Object* value)
    {
        auto const at = Find(key);
        if (value == nullptr) {
            if (at != entries.end())
                entries.erase(at);
        } else if (at != entries.end()) {
            at->second = value;
        } else {
            entries.emplace_back(key, value);
        }
    }
    bool Remove(OM::Object const* key)
    {
        auto const at = Find(key);
        if (at == entries.end())
            return false;
        entries.erase(at);
        return true;
    }
    // Compares addresses without looking into the object. The remaining entries keep their order,
    // as they must in the map.
    void Deleted(OM::Object const* object)
    {
        std::erase_if(entries, [object](auto const& entry) { return entry.first == object || entry.second == object; });
    }
};

}  // namespace

// A map of 10,000 entries against the plain reference: filled with removals and new values in between,
// undone to marks set along the way, emptied in a run from the front, its keys and values deleted, saved
// and loaded. Every look-up answers as the reference does, and the map is exactly in the
// referencers of the objects it holds.
TEST_F(HelperObject, ObjectMapOfManyEntriesFollowsTheReferenceThroughUndoAndReload)
{
    constexpr int kEntries = 10000;
    std::vector<OM::Object*> objects;
    // The 100 objects beyond kEntries are not among the keys that fill enters in turn, so random
    // look-ups also meet keys that are mostly absent.
    for (int i = 0; i < kEntries + 100; ++i)
        objects.push_back(Named(("g" + std::to_string(i)).c_str()));
    OM_object_map* map = OM_object_mapFactory::create(part);
    Holder::Create(map);
    ReferenceMap reference;
    std::mt19937 random(29122026);
    auto any = [&] { return objects[random() % objects.size()]; };

    // A failed ASSERT leaves this lambda, not the test, so the trace text is what tells which
    // stage went wrong.
    auto expectSame = [&](const char* where) {
        SCOPED_TRACE(where);
        ASSERT_EQ(map->ask_entries(), reference.entries);
        for (auto const& [key, value] : reference.entries)
            ASSERT_EQ(map->find_value(key), value);
        for (int i = 0; i < 200; ++i) {
            OM::Object* const key = any();
            ASSERT_EQ(map->find_value(key), reference.Value(key));
        }
        for (int i = 0; i < 200; ++i) {
            OM::Object* const object = any();
            bool const held = std::any_of(reference.entries.begin(), reference.entries.end(), [object](auto const& entry) {
                return entry.first == object || entry.second == object;
            });
            std::vector<OM::Object*> const referencers = OM::AskReferencingObjects(object);
            // The map counts once among an object's referencers however many entries name it: a
            // key that is also the value of three others still gives 1.
            ASSERT_EQ(std::count(referencers.begin(), referencers.end(), map), held ? 1 : 0);
        }
    };
    // New keys in order, with a removal, a new value and a look-up now and then.
    auto fill = [&](int from, int to) {
        // Map and reference are changed in lockstep and the random draws are shared, so both see
        // the same keys and values.
        for (int i = from; i < to; ++i) {
            OM::Object* const value = any();
            map->set_value(objects[static_cast<std::size_t>(i)], value);
            reference.Set(objects[static_cast<std::size_t>(i)], value);
            if (i % 7 == 0) {
                OM::Object* const key = any();
                ASSERT_EQ(map->remove_key(key), reference.Remove(key));
            }
            if (i % 11 == 0 && !reference.entries.empty()) {
                // Drawn from the entries that exist, so this replaces a value in place; any()
                // could pick a missing key and append instead.
                OM::Object* const key = reference.entries[random() % reference.entries.size()].first;
                OM::Object* const value = any();
                map->set_value(key, value);
                reference.Set(key, value);
            }
            if (i % 13 == 0) {
                OM::Object* const key = any();
                ASSERT_EQ(map->insert(key, objects[0]), reference.Value(key) == nullptr);
                // For a present key this writes its own value back and changes nothing; for a
                // missing one it enters objects[0], as the insert did.
                reference.Set(key, reference.Value(key) ? reference.Value(key) : objects[0]);
            }
        }
    };

    std::vector<std::pair<UNDO_HM_mark_t, ReferenceMap>> marks;
    for (int quarter = 0; quarter < 4; ++quarter) {
        // The copy is taken before the quarter is filled, so marks[2] goes with the state after
        // 5000 steps and marks[3] with that after 7500.
        marks.emplace_back(UNDO_HM_set_mark("\"Quarter\""), reference);
        fill(quarter * kEntries / 4, (quarter + 1) * kEntries / 4);
    }
    expectSame("filled");
    // Each step leaves its own key in the map and at most 1429 steps remove one, so at least 8571
    // entries remain, above the 7500 asked for.
    ASSERT_GT(map->ask_count(), kEntries * 3 / 4);

    // Back to the third mark, then a run of removals from the front, then back to the second.
    ASSERT_EQ(UNDO_HM_undo_to_mark(marks[3].first, "\"Quarter\""), 0);
    reference = marks[3].second;
    expectSame("undone to the last quarter");
    // Removing the first entry shifts the others each time, and the look-up in the middle of the
    // list checks straight away that they are still found.
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(map->remove_key(reference.entries.front().first)) << i;
        reference.entries.erase(reference.entries.begin());
        OM::Object* const later = reference.entries[reference.entries.size() / 2].first;
        ASSERT_EQ(map->find_value(later), reference.Value(later)) << i;
    }
    expectSame("emptied from the front");
    // This one undo covers both the 500 removals and the third quarter.
    ASSERT_EQ(UNDO_HM_undo_to_mark(marks[2].first, "\"Quarter\""), 0);
    reference = marks[2].second;
    expectSame("undone to the third quarter");
    // The generator has moved on, so the second half gets other values and removals than the first
    // time.
    fill(kEntries / 2, kEntries);
    expectSame("filled again");

    // Deleted keys and values take their entries with them, and undo brings them back.
    UNDO_HM_mark_t const deletion = UNDO_HM_set_mark("\"Delete\"");
    ReferenceMap const beforeDeletion = reference;
    for (int i = 0; i < 300; ++i) {
        OM::Object* const object = objects[random() % objects.size()];
        if (OM::TagToPointer(object->GetOMTag()) == nullptr)
            continue;
        reference.Deleted(object);
        OM_delete_object(object);
    }
    expectSame("after deletions");
    ASSERT_EQ(UNDO_HM_undo_to_mark(deletion, "\"Delete\""), 0);
    reference = beforeDeletion;
    expectSame("deletions undone");
    for (auto& [mark, state] : marks)
        UNDO_HM_delete_mark(mark, "\"Quarter\"");
    UNDO_HM_delete_mark(deletion, "\"Delete\"");

    // Names are taken now because the pointers in the reference end with the session.
    std::vector<std::pair<std::string, std::string>> named;
    for (auto const& [key, value] : reference.entries)
        named.emplace_back(NameOf(key), NameOf(value));
    PART_part* loaded = Reload();
    std::vector<OM::Object*> const maps = OM::ObjectsOfClass(loaded->GetTag(), OM_object_mapClassId);
    ASSERT_EQ(maps.size(), 1u);
    auto* loadedMap = static_cast<OM_object_map*>(maps[0]);
    std::vector<std::pair<std::string, std::string>> loadedNamed;
    for (auto const& [key, value] : loadedMap->ask_entries()) {
        loadedNamed.emplace_back(NameOf(key), NameOf(value));
        ASSERT_EQ(loadedMap->find_value(key), value);
    }
    EXPECT_EQ(loadedNamed, named);
}

// A map's change stamp moves on with every change of its entries, whichever path makes it (its own
// changes, an entry going with its key or value, undo, a generic write, a reload), to a value no map had
// before; what leaves the entries as they are leaves the stamp.
TEST_F(HelperObject, MapStampsMoveOnWithEveryChangeToValuesNeverSeenBefore)
{
    Gadget *a = Named("a"), *b = Named("b"), *c = Named("c");
    OM_object_map* map = OM_object_mapFactory::create(part);
    OM_int_object_map* numbers = OM_int_object_mapFactory::create(part);
    Holder::Create(map);
    Holder::Create(numbers);
    // Holds each stamp met so far, from both maps together: two maps may not share a value either.
    std::set<std::uint64_t> seen{map->ask_change_stamp(), numbers->ask_change_stamp()};
    ASSERT_EQ(seen.size(), 2u);
    UNDO_HM_mark_t mark = 0;
    // moves applies to both maps, so a step has to change both or neither.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool moves;
    };
    Gadget* going = nullptr;
    // The steps build on each other and must stay in this order. At the mark the maps hold a=c,
    // c=a and 1=c, and both undo steps return to that state, which the texts after the loop check.
    std::vector<Step> const steps{
        {"entry added", [&] { map->set_value(a, b); numbers->set_value(1, b); }, true},
        {"same value set", [&] { map->set_value(a, b); numbers->set_value(1, b); }, false},
        {"existing key inserted", [&] { map->insert(a, c); numbers->insert(1, c); }, false},
        {"look-ups", [&] { map->find_value(a); numbers->find_value(2); map->ask_entries(); }, false},
        {"missing key removed", [&] { map->remove_key(c); numbers->remove_key(7); }, false},
        {"value replaced", [&] { map->set_value(a, c); numbers->set_value(1, c); }, true},
        {"entries inserted", [&] { map->insert_all({{b, a}, {c, a}}); numbers->insert(2, a); }, true},
        {"key removed", [&] { map->remove_key(b); numbers->remove_key(2); }, true},
        {"mark set", [&] { mark = UNDO_HM_set_mark("\"Stamps\""); }, false},
        {"entries of another object", [&] { going = Named("going"); map->set_value(going, a); numbers->set_value(3, going); }, true},
        {"that object deleted (a key, a value)", [&] { OM_delete_object(going); }, true},
        {"emptied", [&] { map->remove_all(); numbers->remove_all(); }, true},
        {"empty emptied", [&] { map->remove_all(); numbers->remove_all(); }, false},
        {"undone", [&] { ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Stamps\""), 0); }, true},
        {"generic write", [&] {
             // Writes the value arrays directly, past the maps' own methods, turning a=c into a=b
             // and 1=c into 1=b.
             OM::SetArrayElement(map, OM_object_map::m_valuesAttId, 0, b);
             OM::SetArrayElement(numbers, OM_int_object_map::m_valuesAttId, 0, b);
         }, true},
        {"generic write undone", [&] { ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Stamps\""), 0); }, true},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        std::uint64_t const before[] = {map->ask_change_stamp(), numbers->ask_change_stamp()};
        step.change();
        std::uint64_t const after[] = {map->ask_change_stamp(), numbers->ask_change_stamp()};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(after[i] != before[i], step.moves) << i;
            // An undo brings old entries back but must not bring back their old stamp, so even
            // there the value has to be new to the set.
            if (step.moves)
                EXPECT_TRUE(seen.insert(after[i]).second) << i;
        }
    }
    EXPECT_EQ(Entries(map), "a=c c=a ");
    EXPECT_EQ(Entries(numbers), "1=c ");
    UNDO_HM_delete_mark(mark, "\"Stamps\"");

    // A map made anew (where the last one lay or not) and a loaded one have stamps of their own.
    OM_delete_object(map);
    EXPECT_TRUE(seen.insert(OM_object_mapFactory::create(part)->ask_change_stamp()).second);
    PART_part* loaded = Reload();
    ASSERT_NE(loaded, nullptr);
    // Counted so that a reload that lost the map fails instead of passing with an empty loop.
    int loadedMaps = 0;
    for (OM::Object* object : OM::ObjectsOfClass(loaded->GetTag(), OM_int_object_mapClassId)) {
        ++loadedMaps;
        EXPECT_TRUE(seen.insert(static_cast<OM_int_object_map*>(object)->ask_change_stamp()).second);
    }
    EXPECT_EQ(loadedMaps, 1);
}
