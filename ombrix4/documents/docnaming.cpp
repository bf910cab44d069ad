#include "ombrix4/documents/docnaming.h"

#include "ombrix4/documents/actionprocessor.h"
#include "ombrix4/documents/childmoves.h"
#include "ombrix4/documents/sharedops.h"
#include "ombrix4/documents/slotops.h"

#include <climits>
#include <cstdio>
#include <string>

namespace Ombrix {

namespace {

std::u16string widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

bool zoneNamed(ILayerDoc* layer, const std::u16string& name) {
    return indexOfZoneByName(layer, name) >= 0;
}

bool subLayerNamed(ILayerDoc* layer, const std::u16string& name) {
    return indexOfSubLayerByName(layer, name) >= 0;
}

std::u16string numbered(const char* format, int32 n) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(n));
    return widen(text);
}

} // namespace

std::u16string formatTitle(const std::u16string& format, const std::u16string& arg0, const std::u16string& arg1,
                           const std::u16string& arg2, const std::u16string& arg3, const std::u16string& arg4) {
    const std::u16string* args[5] = {&arg0, &arg1, &arg2, &arg3, &arg4};
    std::u16string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] >= u'0' && format[i + 1] <= u'4') {
            out += *args[format[i + 1] - u'0'];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::u16string makeUniqueZoneName(ILayerDoc* layer, const std::u16string& baseName, bool alwaysNumber) {
    size_t end = baseName.size();
    while (end > 0 && baseName[end - 1] >= u'0' && baseName[end - 1] <= u'9')
        --end;
    const std::u16string stem = end > 0 && baseName[end - 1] == u' ' ? baseName.substr(0, end - 1) : baseName;
    if (!alwaysNumber && !zoneNamed(layer, stem)) return stem;
    for (int32 n = 1; n < INT_MAX; ++n) {
        const std::u16string candidate = stem + u" " + widen(std::to_string(n));
        if (!zoneNamed(layer, candidate)) return candidate;
    }
    return stem + u" inf";
}

std::u16string makeNewSubLayerName(IObjectDoc* layer) {
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    if (!layerDoc) return u"";
    int32 n = layerDoc->getSubLayerCount();
    if (queryIProgramDoc(layer)) {
        for (;;) {
            ++n;
            const std::u16string candidate = numbered("Layer%3u", n);
            if (!subLayerNamed(layerDoc, candidate)) return candidate;
        }
    }
    const std::u16string& stem = layer->getName();
    const bool endsInDigit = !stem.empty() && stem.back() >= u'0' && stem.back() <= u'9';
    const char* format = endsInDigit ? ".%2u" : " %2u";
    for (int32 candidateNumber = n + 1;; candidateNumber += 2) {
        const std::u16string candidate = stem + numbered(format, candidateNumber);
        if (!subLayerNamed(layerDoc, candidate)) return candidate;
    }
}

int32 indexOfZoneByName(ILayerDoc* layer, const std::u16string& name) {
    if (!layer) return -1;
    for (int32 i = 0; i < layer->getZoneCount(); ++i)
        if (ObjectDoc* zone = layer->getZone(i); zone && zone->getName() == name) return i;
    return -1;
}

int32 indexOfSubLayerByName(ILayerDoc* layer, const std::u16string& name) {
    if (!layer) return -1;
    for (int32 i = 0; i < layer->getSubLayerCount(); ++i)
        if (ObjectDoc* sub = layer->getSubLayer(i); sub && sub->getName() == name) return i;
    return -1;
}

int32 indexOfMidiModuleByName(IObjectDoc* layer, const std::u16string& name) {
    IModuleContainerDoc* container = queryIModuleContainerDoc(layer);
    if (!container) return -1;
    for (int32 i = 0; i < container->getMidiModuleCount(); ++i)
        if (IObjectDoc* module = container->getMidiModule(i); module && module->getName() == name) return i;
    return -1;
}

ObjectDoc* findSubLayerByName(ILayerDoc* layer, const std::u16string& name, bool recursive) {
    if (!layer) return nullptr;
    const int32 at = indexOfSubLayerByName(layer, name);
    if (at >= 0) return layer->getSubLayer(at);
    if (!recursive) return nullptr;
    for (int32 i = 0; i < layer->getSubLayerCount(); ++i)
        if (ObjectDoc* found = findSubLayerByName(queryILayerDoc(layer->getSubLayer(i)), name, true)) return found;
    return nullptr;
}

int32 deleteBankProgram(IObjectDoc* instance, int32 index) {
    IInstanceDoc* instanceDoc = queryIInstanceDoc(instance);
    IBankDoc* bank = instanceDoc ? queryIBankDoc(instanceDoc->getBank()) : nullptr;
    IObjectDoc* program = bank ? bank->getProgram(index) : nullptr;
    if (!program) return 0;
    ExecuterGroup group(actionProcessorOf(instance), kUndoDocument,
                        formatTitle(CommandTitles::kDelete, program->getName()));
    if (IProgramDoc* programDoc = queryIProgramDoc(program)) {
        // Each round frees one slot; a slot that keeps playing the program ends the command.
        for (int32 rounds = programDoc->getPlayingSlotCount(); programDoc->getPlayingSlotCount() > 0; --rounds) {
            IObjectDoc* slot = programDoc->getPlayingSlot(0);
            ISlotDoc* slotDoc = queryISlotDoc(slot);
            if (rounds <= 0 || !slotDoc || !slotDoc->setProgram(nullptr) || resetSlot(slot, false) != 0) return 0;
        }
    }
    if (!bank->removeProgram(index)) return 0;
    IObjectDoc* replacement = createNamedProgram(u"Program " + widen(std::to_string(static_cast<int64>(index) + 1)));
    if (!replacement) return 0;
    const int32 at = bank->insertProgram(index, replacement);
    replacement->release();
    if (at != index) return 0;
    return group.close() ? 1 : 0;
}

int32 deleteDocument(IObjectDoc* document) {
    if (!document) return -1;
    ExecuterGroup group(actionProcessorOf(document), kUndoDocument,
                        formatTitle(CommandTitles::kDelete, document->getName()));
    document->addRef();
    const bool detached = detachFromParent(document);
    document->release();
    if (!detached) return -1;
    return group.close() ? 0 : -1;
}

} // namespace Ombrix
