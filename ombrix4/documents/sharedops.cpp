#include "ombrix4/documents/sharedops.h"

#include <atomic>

namespace Ombrix {

namespace {
std::atomic<BusDocFactory> busFactory{nullptr};
}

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

} // namespace Ombrix
