#include "fixtures/TempDirectory.hpp"
#include "fixtures/TvcTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_StringMap.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/client/ind/Tarvic_ClientDataStore.hpp"
#include "tarvicmod/client/ind/Tarvic_ClientDataStoreBuilder.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

std::vector<std::string> Keys(ClientDataStore const* store)
{
    std::vector<std::string> keys;
    for (UString const& key : store->GetKeys())
        keys.push_back(key.utf8());
    return keys;
}

std::size_t StringMapsIn(PART_part const& part)
{
    return BaseTypes::IteratorByClass(part, OM::StringMapClassId).size();
}

class ClientDataStoreFixture : public ::testing::Test {
protected:
    void SetUp() override { part = Velk::Test::FreshTvcSession(); }

    /// A store made by a one-step builder, as a caller of the builder makes it.
    ClientDataStore* CommittedStore()
    {
        ClientDataStoreBuilder* builder = ClientDataStoreBuilderFactory::Create(part);
        BuilderDeletionGuard guard(builder);
        tag_t const tag = builder->commit();
        EXPECT_EQ(builder->GetStore(), OM::TagToPointer(tag));
        return OM::TagCast<ClientDataStore>(tag);
    }

    PART_part* part = nullptr;
};

TEST_F(ClientDataStoreFixture, HoldsEachKeyOnceWithItsLastValue)
{
    ClientDataStore* store = CommittedStore();
    EXPECT_EQ(store->GetOMPartTag(), part->GetOMTag());
    EXPECT_TRUE(Keys(store).empty());

    store->Set("b", "2");
    store->Set("a", "1");
    store->Set("a", "3");
    store->Set("Größe", "groß");
    store->Set("", "empty key");
    // Byte-wise order: the empty key, then capitals before small letters.
    EXPECT_EQ(Keys(store), (std::vector<std::string>{"", "Größe", "a", "b"}));
    EXPECT_EQ(store->Get("a"), "3");
    EXPECT_EQ(store->Get("Größe"), "groß");
    EXPECT_EQ(store->Get(""), "empty key");

    EXPECT_EQ(store->Get("never"), "");
    EXPECT_FALSE(store->Exists("never"));
    EXPECT_TRUE(store->Exists("b"));

    store->Delete("b");
    store->Delete("never");
    EXPECT_FALSE(store->Exists("b"));
    EXPECT_EQ(store->Get("b"), "");
    EXPECT_EQ(Keys(store), (std::vector<std::string>{"", "Größe", "a"}));

    store->Clear();
    EXPECT_TRUE(Keys(store).empty());
    EXPECT_FALSE(store->Exists("a"));
}

// Each commit makes a new, empty store; only an explicit attach changes the setup's store.
TEST_F(ClientDataStoreFixture, CommitsMakeNewStoresAndAttachNothing)
{
    SimulationSetup* setup = SimulationSetup::GetInstance(*part);
    ClientDataStore* first = CommittedStore();
    first->Set("k", "v");
    setup->SetClientDataStore(first);
    UPDATE_do_update();  // the builders go; the stores stay

    ClientDataStore* second = CommittedStore();
    UPDATE_do_update();
    EXPECT_NE(second->GetOMTag(), first->GetOMTag());
    EXPECT_TRUE(Keys(second).empty());
    EXPECT_EQ(setup->GetClientDataStore(), first);
    EXPECT_EQ(first->Get("k"), "v");
    EXPECT_EQ(Update::PendingDeleteCount(), 0u);

    char* name = first->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.ClientDataStore");
    SM_free(name);
    ClientDataStoreBuilder* builder = ClientDataStoreBuilderFactory::Create(part);
    name = builder->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.ClientDataStoreBuilder");
    SM_free(name);
    builder->destroy();
}

// Edits of the pairs are undone with the store; a deleted store takes its string map along and brings
// it back, pairs included, when the deletion is undone.
TEST_F(ClientDataStoreFixture, UndoRestoresPairsAndDeletedStores)
{
    ClientDataStore* store = CommittedStore();
    store->Set("a", "1");
    store->Set("b", "2");
    tag_t const tag = store->GetOMTag();
    std::size_t const mapsBefore = StringMapsIn(*part);

    UNDO_HM_mark_t const edit = UNDO_HM_set_mark("\"Edit store\"");
    store->Set("a", "changed");
    store->Delete("b");
    store->Set("c", "3");
    ASSERT_EQ(UNDO_HM_undo_to_mark(edit, "\"Edit store\""), 0);
    EXPECT_EQ(Keys(store), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(store->Get("a"), "1");

    store->destroy();
    EXPECT_EQ(OM::TagToPointer(tag), nullptr);
    EXPECT_EQ(StringMapsIn(*part), mapsBefore - 1);
    ASSERT_EQ(UNDO_HM_undo_to_mark(edit, "\"Edit store\""), 0);
    ClientDataStore* back = OM::TagCast<ClientDataStore>(tag);
    EXPECT_EQ(Keys(back), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(back->Get("b"), "2");
    EXPECT_EQ(StringMapsIn(*part), mapsBefore);
    UNDO_HM_delete_mark(edit, "\"Edit store\"");

    // Without a mark the deletion is final and leaves no string map behind.
    back->destroy();
    EXPECT_EQ(StringMapsIn(*part), mapsBefore - 1);
}

TEST_F(ClientDataStoreFixture, PairsSurviveSaveAndLoad)
{
    TempDirectory dir;
    std::string const path = (dir.Path() / "client.vprt").string();
    SimulationSetup* setup = SimulationSetup::GetInstance(*part);
    ClientDataStore* store = CommittedStore();
    store->Set("b", "2");
    store->Set("a", "1");
    store->Set("Größe", "groß; \"quoted\", with comma");
    setup->SetClientDataStore(store);
    UPDATE_do_update();
    Part::SavePart(*part, path);

    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    ClientDataStore* found = SimulationSetup::GetInstance(*loaded)->GetClientDataStore();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Keys(found), (std::vector<std::string>{"Größe", "a", "b"}));
    EXPECT_EQ(found->Get("Größe"), "groß; \"quoted\", with comma");
    EXPECT_EQ(StringMapsIn(*loaded), 1u);

    // The loaded store is as editable as a new one.
    found->Set("a", "again");
    EXPECT_EQ(found->Get("a"), "again");
}

}  // namespace

namespace {

// A builder outside every part has nowhere to put a store: it reports the broken condition and makes
// nothing.
TEST(ClientDataStoreBuilder, WithoutOwningPartMakesNothing)
{
    OM::ResetSession();
    ClientDataStoreBuilder* builder = ClientDataStoreBuilderFactory::Create(nullptr);
    ASSERT_EQ(builder->ask_owning_part(), nullptr);
    std::size_t const before = OM::LiveObjectCount();
    System::LogCapture log;
    EXPECT_EQ(builder->commit(), 0u);
    EXPECT_TRUE(log.Contains("Never condition true: nullptr == owningPart"));
    EXPECT_EQ(OM::LiveObjectCount(), before);
    EXPECT_EQ(builder->GetStore(), nullptr);
    builder->destroy();
}

}  // namespace
