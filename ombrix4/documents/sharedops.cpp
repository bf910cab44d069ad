#include "ombrix4/documents/sharedops.h"

#include "base/core/object/iptr.h"
#include "base/plugininterface/host/memorystream.h"
#include "ombrix4/engine/parameters/udatavalue.h"

#include <atomic>

namespace Ombrix {

namespace {
std::atomic<BusDocFactory> busFactory{nullptr};
std::atomic<ProgramDocFactory> programFactory{nullptr};
std::atomic<LayerDocFactory> layerFactory{nullptr};
} // namespace

std::u16string nameWithoutExtension(const std::u16string& path) {
    const size_t slash = path.find_last_of(u'/');
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos || dot == 0) return name;
    if (dot + 1 < name.size() && name[dot + 1] == u' ') return name;
    return name.substr(0, dot);
}

void setBusDocFactory(BusDocFactory factory) {
    busFactory = factory;
}

void setProgramDocFactory(ProgramDocFactory factory) {
    programFactory = factory;
}

IObjectDoc* createNamedProgram(const std::u16string& name) {
    ProgramDocFactory factory = programFactory.load();
    return factory ? factory(name) : nullptr;
}

void setLayerDocFactory(LayerDocFactory factory) {
    layerFactory = factory;
}

IObjectDoc* createLayerDoc() {
    LayerDocFactory factory = layerFactory.load();
    return factory ? factory() : nullptr;
}

bool ensureProgramBus(IObjectDoc* program, const std::u16string* file) {
    if (!program || !queryIProgramDoc(program)) return false;
    if (file) program->setName(nameWithoutExtension(*file));
    IModuleContainerDoc* container = queryIModuleContainerDoc(program);
    if (!container || container->getBusCount() > 0) return true;
    BusDocFactory factory = busFactory.load();
    IObjectDoc* bus = factory ? factory() : nullptr;
    if (!bus) return true;
    bus->setName(u"Program-Bus");
    container->insertBus(0, bus);
    bus->release();
    return true;
}

bool readDataParameter(UDataValueBase* value, IObjectDoc* doc, uint32 id) {
    if (!value) return false;
    IParameterProxy* params = queryDoc<IParameterProxy>(doc);
    if (!params) return false;
    Korvane::IPtr<Korvane::MemoryStream> stream(new Korvane::MemoryStream, false);
    if (params->writeDataParameter(id, stream) != 0) return false;
    return value->readFromStream(stream);
}

} // namespace Ombrix
