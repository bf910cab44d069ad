// What the two intrusive lists share beyond the linked lists' chain.
#pragma once

#include "base/core/collections/lists/cmlinkedchain.h"

namespace Korvane {

// The chain of a list whose elements are links (CmChainLink): the links are the nodes, so the list never
// makes or frees one, and references follow the ownership mode (CmContainer). The container protocol
// takes CmObject pointers: objects that are not links of the list's kind are refused.
template <class Link> class CmIntrusiveChain : public CmLinkedChain<Link> {
    using Chain = CmLinkedChain<Link>;

public:
    // The container record and attribute form. Objects read from outside that are not links, or
    // links already in sight in a chain (an object stored twice), are refused and end the read.
    bool read(FObjectArchive& archive) override {
        return whileTakingInput([&] { return CmContainer::read(archive); });
    }
    bool restoreAttributes(FAttributes& attributes) override {
        return whileTakingInput([&] { return CmContainer::restoreAttributes(attributes); });
    }

    // Behind the last link; false for anything but a link of the list's kind.
    bool add(CmObject* object) override {
        auto* link = dynamic_cast<Link*>(object);
        if (!link) return false;
        // Every link of this list is its last (its first) or has a successor (a predecessor), and a link
        // inside any other chain has a neighbour; an object stored twice in a record would otherwise
        // close the chain into a ring.
        if (takingInput && seemsLinked(link)) return false;
        return this->linkLast(link);
    }

    // Unlinks that very link (no equality test); false when it is not in the list (see unlinkLink).
    bool removeIdentical(Link* link) { return this->unlinkLink(link); }

    Link* getFirst() const { return this->firstNode; }
    Link* getLast() const { return this->lastNode; }

protected:
    CmIntrusiveChain() noexcept = default;
    // Copy nothing: the lists fill themselves through addAll.
    CmIntrusiveChain(const CmIntrusiveChain& source) noexcept : Chain(source) {}
    explicit CmIntrusiveChain(const CmContainer& source) noexcept : Chain(source) {}
    CmIntrusiveChain& operator=(const CmIntrusiveChain&) = delete;

    // The current link of an iterator, or null.
    static Link* currentLink(const CmIterator* iterator) {
        return iterator ? dynamic_cast<Link*>(iterator->current()) : nullptr;
    }

private:
    bool seemsLinked(const Link* link) const {
        if constexpr (Chain::kDoubly)
            return link == this->firstNode || link->getPrevious() || link->getNext();
        else
            return link == this->lastNode || link->getNext();
    }

    // Runs a read of elements that come from outside with the flag for them set.
    template <class Read> bool whileTakingInput(Read read) {
        takingInput = true;
        const bool result = read();
        takingInput = false;
        return result;
    }

    // Set while elements come from outside (read, restoreAttributes).
    bool takingInput = false;
};

} // namespace Korvane
