// Run-time class information of the object base class.
#include "platform/object_base.h"

// The root of every chain: its null base ends the walk in IsKindOf, and it has no factory.
const ClassRecord CObjectBase::classRecord = {"CObjectBase", static_cast<int32_t>(sizeof(CObjectBase)),
                                              0, nullptr, nullptr};

const ClassRecord* CObjectBase::GetClassRecord() const { return &classRecord; }

void CObjectBase::Serialize(void*) {}

// Compares record addresses, not class names; a null record gives false.
bool CObjectBase::IsKindOf(const ClassRecord* record) const {
    for (const ClassRecord* r = GetClassRecord(); r != nullptr; r = r->baseClass) {
        if (r == record) return true;
    }
    return false;
}
