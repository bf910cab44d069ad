// Pending references: named connections of documents (a layer's output routed to a bus by name, ...)
// that stayed unresolved after a load or an import because the object they name is missing. The
// connection lists of a document context register with that context's registry while they hold an
// unresolved connection, so that the user interface can show, list and relink them without knowing the
// documents.
#pragma once

#include "base/core/text/fstring.h"
#include "base/core/thread/flock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace Ombrix {

class IObjectDoc;
class PendingReferenceRegistry;

// A document's list of named connections. An id's low 8 bits are not part of its identity.
class DocumentConnections {
public:
    // Relinks one connection to a target; true on success.
    using RelinkFunction = std::function<bool(IObjectDoc* target)>;

    // registry: where the list registers while it holds an unresolved connection (may be null).
    explicit DocumentConnections(PendingReferenceRegistry* registry = nullptr);
    ~DocumentConnections(); // leaves the registry
    DocumentConnections(const DocumentConnections&) = delete;
    DocumentConnections& operator=(const DocumentConnections&) = delete;

    // Adds a connection; an unresolved one registers the list.
    Korvane::int32 addConnection(const Korvane::ConstString& name, Korvane::int32 id, bool resolved,
                                 RelinkFunction relink);
    Korvane::int32 connectionCount() const { return static_cast<Korvane::int32>(connections.size()); }
    // False when the index holds no connection or it is resolved; else true with the name and the id
    // (low 8 bits cleared).
    bool pendingEntry(Korvane::int32 index, Korvane::String& name, Korvane::int32& id) const;
    // Relinks every connection with that name and id (low 8 bits cleared) to the target, from the last
    // down, marking each relinked one resolved; true when every matching one was relinked.
    bool relink(const Korvane::ConstString& name, Korvane::int32 id, IObjectDoc* target);

private:
    struct Connection {
        Korvane::String name;
        Korvane::int32 id = 0;
        bool resolved = false;
        RelinkFunction relink;
    };
    void updateRegistration();

    std::vector<Connection> connections;
    PendingReferenceRegistry* registry;
    bool registered = false;
};

struct PendingReference {
    Korvane::String name;
    Korvane::int32 id = 0;

    PendingReference() = default;
    PendingReference(const Korvane::ConstString& name, Korvane::int32 id) : name(name), id(id) {}
};

// By id, then by name (case-sensitive).
struct PendingReferenceOrder {
    bool operator()(const PendingReference& a, const PendingReference& b) const {
        if (a.id != b.id) return a.id < b.id;
        return a.name.compare(b.name) < 0;
    }
};

using PendingReferenceSet = std::set<PendingReference, PendingReferenceOrder>;

class PendingReferenceRegistry {
public:
    PendingReferenceRegistry() = default;
    PendingReferenceRegistry(const PendingReferenceRegistry&) = delete;
    PendingReferenceRegistry& operator=(const PendingReferenceRegistry&) = delete;

    // Under the lock; both raise the change counter in every case.
    void addHolder(DocumentConnections* holder);
    void removeHolder(DocumentConnections* holder);
    // True while a holder is registered (read without the lock).
    bool hasPendingReferences() const { return holderCount.load(std::memory_order_acquire) > 0; }
    Korvane::int32 changeCount() const { return changes.load(std::memory_order_acquire); }
    // Adds the pending references of every holder to the set (not cleared first); the set's size.
    Korvane::int32 collect(PendingReferenceSet& references);
    // Relinks the reference in every holder to the target as one undo step on the target's undo
    // context: 0, or -1 when closing the step reported failure.
    Korvane::int32 relink(const PendingReference& reference, IObjectDoc* target);

private:
    Korvane::FLock lock{"FLock"};
    std::set<DocumentConnections*> holders;
    std::atomic<Korvane::int32> holderCount{0};
    std::atomic<Korvane::int32> changes{0};
};

// The registry of a document context (key: the address of its IDocumentContext part), made on the first
// request. The map of registries is meant for one thread at a time (the user-interface thread).
PendingReferenceRegistry* pendingReferenceRegistryFor(std::uintptr_t contextKey);
// Deletes the context's registry (not its holders); nothing for a key without one.
void removePendingReferenceRegistry(std::uintptr_t contextKey);

} // namespace Ombrix
