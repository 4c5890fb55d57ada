// The builder bases, the guard of one-step builders, and the extended object (the base of a part's
// root object).
//
// Builders are transient managed objects. A caller validates, then commits; a builder made for one
// step of an operation is held by a BuilderDeletionGuard, which logs it for deletion (at the next
// update) whether the step succeeds or raises. Other builders end through destroy(), which deletes the
// object and runs its cascade_destroy.
#pragma once

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_Part.hpp"

namespace Velk {

/// Host observer bases that every builder carries; they add no state here.
class IGenericObserver {
public:
    virtual ~IGenericObserver() = default;
};

class IChildOfObservable {
public:
    virtual ~IChildOfObservable() = default;
};

VELK_OM_CLASS_ID(KRX_BASE_BUILDER);

class KRX_BASE_BUILDER : public OM::TaggedObject, public IGenericObserver, public IChildOfObservable {
    VELK_OM_CLASS(KRX_BASE_BUILDER, OM::TaggedObject)
public:
    /// Binds a new builder to its owning part (null: the work part it was made in stays).
    void init_object(PART_part* part);
    void init_object(tag_t part);
    /// The part the builder works on.
    PART_part* ask_owning_part() const;

    /// 0 when the builder can commit, else a message number. The base returns 0.
    virtual int validate_nothrow();
    /// Raises the message number validate_nothrow reports.
    void validate();
    /// Does the work; returns the tag of what it made, 0 when it makes nothing. The base does nothing.
    virtual tag_t commit();
};

VELK_OM_CLASS_ID(KRX_BUILDER);

class KRX_BUILDER : public KRX_BASE_BUILDER {
    VELK_OM_CLASS(KRX_BUILDER, KRX_BASE_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_object);

    /// Records the object the builder edits (null: it creates one). Cleared when that object is deleted.
    void SetObject(OM::Object* object);
    OM::Object* GetObject() const { return m_object; }

    /// Whether the builder's automation initialisation writes its class's defaults: true when the builder
    /// edits no object (a builder for a new object), false when it edits one.
    virtual bool needs_defaults() const { return m_object == nullptr; }
    /// 1 while the automation initialisation of the builder runs, else 0.
    unsigned char IsInitialising() const { return m_initialising; }
    void SetInitialising(unsigned char initialising) { m_initialising = initialising; }

private:
    OM::Object* m_object = nullptr;
    unsigned char m_initialising = 0;
};

/// Holds a one-step builder and logs it for deletion when released: after its commit or when the step
/// raises. Holds the tag, so a builder deleted meanwhile is skipped.
class BuilderDeletionGuard {
public:
    explicit BuilderDeletionGuard(OM::Object* builder) : m_builder(builder ? builder->GetOMTag() : 0) {}
    ~BuilderDeletionGuard() { Release(); }
    BuilderDeletionGuard(BuilderDeletionGuard const&) = delete;
    BuilderDeletionGuard& operator=(BuilderDeletionGuard const&) = delete;
    void Release();

private:
    tag_t m_builder;
};

namespace BaseTypes {

VELK_OM_CLASS_ID(ExtendedObject);

/// The base of a part's root object: a persistent object bound to its part by the extended-object
/// initialisation.
class ExtendedObject : public OM::VersionedObject {
    VELK_OM_CLASS(ExtendedObject, OM::VersionedObject)
public:
    /// Binds the object to the part of the tag (a part, or any object in it).
    void InitExtendedObject(tag_t part);
    /// The host entity type of the object; the base answers 0.
    virtual int GetEntityType() const;
};

}  // namespace BaseTypes

}  // namespace Velk
