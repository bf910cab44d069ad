#include "base/core/collections/buffers/cmbufferpool.h"

#include <new>

namespace Korvane {

CmBufferPool::CmBufferPool() = default;

CmBufferPool::~CmBufferPool() {
    buffers.setOwnership(true);
    buffers.removeAll();
}

int32 CmBufferPool::findFitting(uint32 size) const {
    for (int32 i = 0; i < buffers.count(); ++i)
        if (pooledAt(i)->getSize() >= size) return i;
    return -1;
}

void CmBufferPool::acquire(Buffer& buffer, uint32 size) {
    if (size == 0) return;
    if (buffer.getSize() > 0) {
        buffer.setSize(size);
        return;
    }
    CmBuffer* pooled = nullptr;
    {
        LockGuard guard(lock);
        int32 index = findFitting(size);
        if (index >= 0) {
            pooled = pooledAt(index);
            buffers.removeAt(index);
        }
    }
    if (pooled) {
        buffer.takeFrom(*pooled);
        pooled->release();
        return;
    }
    buffer.setSize(size);
}

void CmBufferPool::giveBack(Buffer& buffer) {
    if (buffer.getSize() == 0) return;
    CmBuffer* pooled = new (std::nothrow) CmBuffer;
    if (!pooled) return;
    pooled->takeFrom(buffer);
    store(pooled);
}

CmBuffer* CmBufferPool::obtain(uint32 size) {
    if (size != 0) {
        LockGuard guard(lock);
        int32 index = findFitting(size);
        if (index >= 0) {
            CmBuffer* pooled = pooledAt(index);
            buffers.removeAt(index);
            return pooled;
        }
    }
    return new (std::nothrow) CmBuffer(size);
}

void CmBufferPool::store(CmBuffer* buffer) {
    if (!buffer) return;
    if (buffer->getSize() > 0) {
        LockGuard guard(lock);
        if (buffers.add(buffer)) return;
    }
    buffer->release();
}

void CmBufferPool::trim(int32 keep) {
    if (keep < 0) return;
    LockGuard guard(lock);
    buffers.setOwnership(true);
    while (buffers.count() > keep)
        buffers.removeAt(buffers.count() - 1);
    buffers.setOwnership(false);
}

int32 CmBufferPool::count() const {
    LockGuard guard(lock);
    return buffers.count();
}

} // namespace Korvane
