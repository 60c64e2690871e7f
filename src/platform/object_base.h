// The object base class of the extractors, run trees and the detector: a run-time
// class record per class (name, object size, schema, factory) and three virtual
// operations in a fixed order: the class query, the destructor, a serialisation hook.
#pragma once

#include <cstdint>
#include <memory>

class CObjectBase;

// Describes one class at run time. The factory returns a default-constructed object.
struct ClassRecord {
    const char* className;
    int32_t objectSize;
    uint32_t schema;
    std::unique_ptr<CObjectBase> (*factory)();
    const ClassRecord* baseClass;
};

class CObjectBase {
public:
    // The record of the object's most derived class that has one of its own.
    virtual const ClassRecord* GetClassRecord() const;
    virtual ~CObjectBase() = default;
    // Serialisation hook; no class of the system stores objects, so it does nothing.
    virtual void Serialize(void* archive);

    // True when the object's class is `record` or derives from it.
    bool IsKindOf(const ClassRecord* record) const;

    static const ClassRecord classRecord;
};

// Declares the class record of `name` inside its class body.
#define QUILLET_DECLARE_CLASS(name)                          \
public:                                                      \
    static const ClassRecord classRecord;                    \
    const ClassRecord* GetClassRecord() const override;      \
    static std::unique_ptr<CObjectBase> CreateObject();

// Defines the record declared by QUILLET_DECLARE_CLASS, with schema 0.
#define QUILLET_IMPLEMENT_CLASS(name, base)                                          \
    std::unique_ptr<CObjectBase> name::CreateObject() { return std::make_unique<name>(); } \
    const ClassRecord name::classRecord = {#name, static_cast<int32_t>(sizeof(name)), 0, \
                                           &name::CreateObject, &base::classRecord};     \
    const ClassRecord* name::GetClassRecord() const { return &name::classRecord; }
