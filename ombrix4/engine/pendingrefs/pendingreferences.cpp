#include "ombrix4/engine/pendingrefs/pendingreferences.h"

#include "base/core/text/translatedtext.h"
#include "ombrix4/documents/actionprocessor.h"
#include "ombrix4/documents/objectdoc.h"

#include <map>
#include <memory>

namespace Ombrix {

namespace {

constexpr Korvane::int32 kIdentityMask = ~0xFF;
constexpr Korvane::int32 kRelinkActionId = 1;

Korvane::TranslatableText relinkTitle{u"Relink Connections", nullptr};

std::map<std::uintptr_t, std::unique_ptr<PendingReferenceRegistry>>& registries() {
    static std::map<std::uintptr_t, std::unique_ptr<PendingReferenceRegistry>> map;
    return map;
}

} // namespace

//------------------------------------------------------------------------------------------------------
DocumentConnections::DocumentConnections(PendingReferenceRegistry* registry) : registry(registry) {}

DocumentConnections::~DocumentConnections() {
    if (registered && registry) registry->removeHolder(this);
}

Korvane::int32 DocumentConnections::addConnection(const Korvane::ConstString& name, Korvane::int32 id, bool resolved,
                                                  RelinkFunction relink) {
    connections.push_back(Connection{Korvane::String(name), id, resolved, std::move(relink)});
    updateRegistration();
    return connectionCount() - 1;
}

bool DocumentConnections::pendingEntry(Korvane::int32 index, Korvane::String& name, Korvane::int32& id) const {
    if (index < 0 || index >= connectionCount()) return false;
    const Connection& c = connections[static_cast<size_t>(index)];
    if (c.resolved) return false;
    name = c.name;
    id = c.id & kIdentityMask;
    return true;
}

bool DocumentConnections::relink(const Korvane::ConstString& name, Korvane::int32 id, IObjectDoc* target) {
    bool all = true;
    for (size_t i = connections.size(); i-- > 0;) {
        Connection& c = connections[i];
        if ((c.id & kIdentityMask) != (id & kIdentityMask) || c.name.compare(name) != 0) continue;
        if (c.relink && c.relink(target))
            c.resolved = true;
        else
            all = false;
    }
    updateRegistration();
    return all;
}

void DocumentConnections::updateRegistration() {
    bool pending = false;
    for (const Connection& c : connections)
        pending = pending || !c.resolved;
    if (!registry || pending == registered) return;
    registered = pending;
    if (pending)
        registry->addHolder(this);
    else
        registry->removeHolder(this);
}

//------------------------------------------------------------------------------------------------------
void PendingReferenceRegistry::addHolder(DocumentConnections* holder) {
    Korvane::LockGuard guard(lock);
    holders.insert(holder);
    holderCount.store(static_cast<Korvane::int32>(holders.size()), std::memory_order_release);
    changes.fetch_add(1, std::memory_order_acq_rel);
}

void PendingReferenceRegistry::removeHolder(DocumentConnections* holder) {
    Korvane::LockGuard guard(lock);
    holders.erase(holder);
    holderCount.store(static_cast<Korvane::int32>(holders.size()), std::memory_order_release);
    changes.fetch_add(1, std::memory_order_acq_rel);
}

Korvane::int32 PendingReferenceRegistry::collect(PendingReferenceSet& references) {
    Korvane::LockGuard guard(lock);
    for (DocumentConnections* holder : holders) {
        for (Korvane::int32 i = holder->connectionCount() - 1; i >= 0; --i) {
            Korvane::String name;
            Korvane::int32 id = 0;
            if (holder->pendingEntry(i, name, id)) references.insert(PendingReference(name, id));
        }
    }
    return static_cast<Korvane::int32>(references.size());
}

Korvane::int32 PendingReferenceRegistry::relink(const PendingReference& reference, IObjectDoc* target) {
    ExecuterGroup group(target ? actionProcessorOf(target) : nullptr, kRelinkActionId,
                        std::u16string(Korvane::getTranslatedText(relinkTitle)));
    // A holder whose last pending connection is resolved leaves this set during its call: step on first.
    for (auto it = holders.begin(); it != holders.end();) {
        DocumentConnections* holder = *it;
        ++it;
        holder->relink(reference.name, reference.id, target);
    }
    return group.close() ? 0 : -1;
}

PendingReferenceRegistry* pendingReferenceRegistryFor(std::uintptr_t contextKey) {
    auto& map = registries();
    auto it = map.find(contextKey);
    if (it == map.end()) it = map.emplace(contextKey, std::make_unique<PendingReferenceRegistry>()).first;
    return it->second.get();
}

void removePendingReferenceRegistry(std::uintptr_t contextKey) {
    registries().erase(contextKey);
}

} // namespace Ombrix
