// The intrusive lists that keep voices: a zone's voices, a voice manager's voices, the root's stopped voices
// and temporary lists. A list is circular: the head is a link of its own and holds the last element (prev)
// and the first (next) and a count; an empty head points to itself both ways. Elements are appended before
// the head, so a walk from the first element visits them oldest first and ends at the head (listEnd). A
// link knows its voice, so one voice can sit in several lists through several links. Nothing allocates.
#pragma once

#include "base/core/object/ftypes.h"

namespace Ombrix {

class Voice;

struct VoiceLink {
    VoiceLink* prev = nullptr;
    VoiceLink* next = nullptr;
    Voice* voice = nullptr; // null in a list head

    bool isLinked() const { return next != nullptr; }
};

class VoiceList {
public:
    VoiceList() { initListHead(); }
    VoiceList(const VoiceList&) = delete;
    VoiceList& operator=(const VoiceList&) = delete;

    // Empties the head without touching the elements' links.
    void initListHead() {
        head.prev = head.next = &head;
        count = 0;
    }

    // Links at the end (newest). The link must not be in a list.
    void append(VoiceLink& link) {
        link.prev = head.prev;
        link.next = &head;
        head.prev->next = &link;
        head.prev = &link;
        ++count;
    }
    // Links at the start (oldest).
    void prepend(VoiceLink& link) {
        link.next = head.next;
        link.prev = &head;
        head.next->prev = &link;
        head.next = &link;
        ++count;
    }
    // Unlinks an element of this list and marks the link unlinked.
    void remove(VoiceLink& link) {
        link.prev->next = link.next;
        link.next->prev = link.prev;
        link.prev = link.next = nullptr;
        --count;
    }

    VoiceLink* first() { return head.next; }
    VoiceLink* last() { return head.prev; }
    const VoiceLink* listEnd() const { return &head; }
    Korvane::int64 size() const { return count; }
    bool isEmpty() const { return count == 0; }

    // Calls f(voice) for every voice, oldest first; f may unlink the voice it is given.
    template <class F> void forEach(F&& f) {
        VoiceLink* link = head.next;
        while (link != &head) {
            VoiceLink* next = link->next;
            f(link->voice);
            link = next;
        }
    }

private:
    VoiceLink head;
    Korvane::int64 count = 0;
};

} // namespace Ombrix
