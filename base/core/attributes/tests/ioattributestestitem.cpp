#include "base/core/attributes/tests/ioattributestestitem.h"

namespace Korvane::IoAttributesTest {

KR_IMPLEMENT_CMOBJECT(IoAttributesItem, CmObject)

int IoAttributesItem::made = 0;
bool IoAttributesItem::refuseRestore = false;

IoAttributesItem::~IoAttributesItem() = default;

bool IoAttributesItem::storeAttributes(FAttributes& attributes) {
    if (refuseStore) return false;
    attributes.setInt("value", value);
    if (peer) attributes.setObject("peer", peer.get(), false);
    return true;
}

bool IoAttributesItem::restoreAttributes(FAttributes& attributes) {
    if (refuseRestore) return false;
    if (!attributes.getInt64("value", value)) return false;
    peer = IPtr<CmObject>(attributes.getObjectOfType("peer"), false);
    return true;
}

} // namespace Korvane::IoAttributesTest
