#include "fixtures/OMSnapshot.hpp"
#include "fixtures/OMTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_ObjectMap.hpp"
#include "om/Velk_StringMap.hpp"
#include "om/Velk_TagSet.hpp"
#include "part/Velk_PartFile.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace Velk;
using namespace Velk::Test;
namespace fs = std::filesystem;

namespace {

class HelperObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestClasses();
        part = FreshSession();
        path = (fs::temp_directory_path() / ("velk_helpers_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                             ".prt"))
                   .string();
        fs::remove(path);
    }
    void TearDown() override
    {
        OM::ResetSession();
        fs::remove(path);
    }
    Gadget* Named(const char* name)
    {
        Gadget* gadget = Gadget::Create(part->GetTag());
        gadget->SetName(name);
        return gadget;
    }
    /// Saves the part and loads it into a fresh session: the loaded part.
    PART_part* Reload()
    {
        Part::SavePart(*part, path);
        OM::ResetSession();
        return Part::LoadPart(path);
    }
    static std::string NameOf(OM::Object* object)
    {
        return object ? static_cast<Gadget*>(object)->GetName().utf8() : "null";
    }
    template <class Map>
    static std::string Entries(Map const* map)
    {
        std::string text;
        for (auto const& [key, value] : map->ask_entries()) {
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

TEST_F(HelperObject, ObjectMapSetsReplacesInsertsAndRemoves)
{
    Gadget *a = Named("a"), *b = Named("b"), *c = Named("c");
    OM_object_map* map = OM_object_mapFactory::create(a);
    EXPECT_EQ(map->GetOMPartTag(), part->GetTag());
    EXPECT_EQ(map->GetOwner(), a);

    map->set_value(a, b);
    map->set_value(b, c);
    map->set_value(a, c);                 // replaces, keeps the entry's place
    EXPECT_FALSE(map->insert(a, b));      // the first value stays
    EXPECT_TRUE(map->insert(c, a));
    map->set_value(nullptr, a);           // no key, no entry
    EXPECT_EQ(Entries(map), "a=c b=c c=a ");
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
    EXPECT_EQ(map->insert_all({{a, c}, {b, c}, {nullptr, a}, {c, nullptr}, {b, d}, {d, a}}), 2);
    EXPECT_EQ(Entries(map), "a=b b=c d=a ");
    EXPECT_EQ(map->find_value(d), a);
    EXPECT_EQ(map->insert_all({{a, d}}), 0);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Fill\""), 0);
    UNDO_HM_delete_mark(mark, "\"Fill\"");
    EXPECT_EQ(Entries(map), "a=b ");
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
    for (int i = 0; i < 4; ++i)
        numbers->set_value(10 + i, i % 2 ? b : d);
    std::string const before = Snapshot();

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Delete\"");
    OM_delete_object(b);  // the key of one entry, the value of two
    EXPECT_EQ(Entries(map), "c=d ");
    EXPECT_EQ(Entries(numbers), "10=d 12=d ");
    OM_delete_object(d);
    EXPECT_EQ(map->ask_count(), 0);
    EXPECT_EQ(numbers->ask_count(), 0);

    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Delete\""), 0);
    UNDO_HM_delete_mark(mark, "\"Delete\"");
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Entries(map), "a=b b=c c=d d=b ");
}

// Look-ups stay right when entries move under the map: a removal shifts the later entries, and undo
// puts removed entries back in their old places.
TEST_F(HelperObject, MapLookupsFollowEntriesThatMove)
{
    std::vector<Gadget*> keys;
    for (int i = 0; i < 6; ++i)
        keys.push_back(Named(("k" + std::to_string(i)).c_str()));
    Gadget* value = Named("v");
    OM_object_map* map = OM_object_mapFactory::create(part);
    for (Gadget* key : keys)
        map->set_value(key, key == keys[5] ? value : keys[0]);
    for (Gadget* key : keys)
        ASSERT_NE(map->find_value(key), nullptr);  // every key looked up once

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Remove\"");
    EXPECT_TRUE(map->remove_key(keys[1]));
    EXPECT_EQ(map->find_value(keys[5]), value);
    EXPECT_FALSE(map->has_key(keys[1]));
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Remove\""), 0);
    UNDO_HM_delete_mark(mark, "\"Remove\"");
    EXPECT_EQ(map->find_value(keys[1]), keys[0]);
    EXPECT_EQ(map->find_value(keys[5]), value);
    map->set_value(keys[1], value);
    EXPECT_EQ(Entries(map), "k0=k0 k1=v k2=k0 k3=k0 k4=k0 k5=v ");
}

TEST_F(HelperObject, HelpersAreDeletedWithTheirOwner)
{
    Gadget* owner = Named("owner");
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
    EXPECT_EQ(map->GetCount(), 3);
    EXPECT_FALSE(map->HasKey("new"));
}

TEST_F(HelperObject, TagSetHoldsLiveObjectsOnce)
{
    Gadget *a = Named("a"), *b = Named("b");
    OM::TagSet* set = OM::TagSetFactory::object(part->GetTag());
    EXPECT_TRUE(set->AddTag(b->GetOMTag()));
    EXPECT_TRUE(set->AddTag(a->GetOMTag()));
    EXPECT_FALSE(set->AddTag(a->GetOMTag()));
    EXPECT_FALSE(set->AddTag(0));
    EXPECT_FALSE(set->AddTag(999999));  // names no object
    EXPECT_EQ(set->GetTags(), (std::vector<tag_t>{b->GetOMTag(), a->GetOMTag()}));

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
    for (OM::Object* helper : std::initializer_list<OM::Object*>{map, numbers, strings, tags})
        Holder::Create(helper);
    OM_object_mapFactory::create(a)->set_value(a, a);  // held by nothing persistent
    EXPECT_EQ(OM::ObjectsOfClass(part->GetTag(), OM_object_mapClassId).size(), 2u);

    PART_part* loaded = Reload();
    EXPECT_EQ(OM::ObjectsOfClass(loaded->GetTag(), OM_object_mapClassId).size(), 1u);
    std::vector<OM::Object*> const gadgets = OM::ObjectsOfClass(loaded->GetTag(), GadgetClassId);
    ASSERT_EQ(gadgets.size(), 2u);
    auto* loadedMap = static_cast<OM_object_map*>(OM::ObjectsOfClass(loaded->GetTag(), OM_object_mapClassId)[0]);
    EXPECT_EQ(Entries(loadedMap), "a=b b=a ");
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
    EXPECT_EQ(loadedMap->ask_count(), 0);
    EXPECT_EQ(loadedNumbers->ask_count(), 0);
    EXPECT_TRUE(OM::ObjectsOfClass(loaded->GetTag(), OM::StringMapClassId).empty());
}

TEST_F(HelperObject, OptionalAttributesAreSeenThroughTheHolder)
{
    Gadget* gadget = Named("g");
    EXPECT_TRUE(gadget->GetOptionalAttributes().IsEmpty());
    gadget->SetPrecision(0.25);
    OM::OptAttValue const holder = gadget->GetOptionalAttributes();
    EXPECT_EQ(holder.GetObject(), gadget);
    EXPECT_EQ(holder.GetCount(), 1);
    EXPECT_TRUE(holder.Has(Gadget::m_precisionAttId));
    EXPECT_EQ(holder.GetAttributes(), std::vector<OM::AttributeId>{Gadget::m_precisionAttId});

    PART_part* loaded = Reload();
    auto* back = static_cast<Gadget*>(OM::ObjectsOfClass(loaded->GetTag(), GadgetClassId).at(0));
    EXPECT_TRUE(back->GetOptionalAttributes().Has(Gadget::m_precisionAttId));
    EXPECT_EQ(back->GetPrecision(), 0.25);
}
