#include "base/audiofiles/opening/pmediadescriptor.h"

#include "base/io/paths/fpath.h"

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(MDataNode, CmObject)
KR_IMPLEMENT_ABSTRACT_CMOBJECT(MListNode, MDataNode)
KR_IMPLEMENT_CMOBJECT_EX(PMediaDescriptor, MListNode, "PMediaDescriptor", nullptr, 1)

MDataNode::~MDataNode() = default;

MListNode::~MListNode() = default;

PMediaDescriptor::PMediaDescriptor(FPath* path) : path(path) {
    if (path) {
        path->addRef();
        name = path->name();
    }
}

PMediaDescriptor::PMediaDescriptor(const PMediaDescriptor& other) : MListNode(other), path(other.path) {
    if (path) path->addRef();
    name = other.name;
}

PMediaDescriptor::~PMediaDescriptor() {
    if (path) path->release();
}

} // namespace Korvane
