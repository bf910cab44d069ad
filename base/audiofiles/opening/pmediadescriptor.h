// The edit model's description of one medium, in the least form the audio clip builds on: a list node that
// names a medium by its path.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class FPath;

// The base of the edit model's data nodes.
class MDataNode : public CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(MDataNode, CmObject)

    MDataNode() noexcept = default;
    MDataNode(const MDataNode& other) noexcept = default;
    ~MDataNode() override;
};

// A data node that stands in a list.
class MListNode : public MDataNode {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(MListNode, MDataNode)

    MListNode() noexcept = default;
    MListNode(const MListNode& other) noexcept = default;
    ~MListNode() override;
};

// A medium named by its path. Its class record is "PMediaDescriptor" (version 1, no class identifier); the
// record creates a descriptor without a path.
class PMediaDescriptor : public MListNode {
public:
    KR_DECLARE_CMOBJECT(PMediaDescriptor, MListNode)

    // Without a path: an empty name.
    PMediaDescriptor() noexcept = default;
    // Keeps one reference on the path (none for null); the name is the path's name.
    explicit PMediaDescriptor(FPath* path);
    // The same path, shared, and the same name.
    PMediaDescriptor(const PMediaDescriptor& other);
    PMediaDescriptor& operator=(const PMediaDescriptor&) = delete;
    ~PMediaDescriptor() override;

    FPath* getPath() const { return path; }
    const String& getName() const { return name; }

private:
    FPath* path = nullptr;
    String name;
};

} // namespace Korvane
