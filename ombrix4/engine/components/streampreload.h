// The preload side of sample streaming: everything that needs sample data preloaded is a
// StreamPreloadClient, registered with a process-wide client list and served by the stream preload thread
// while its preload is not complete. The stream preload service owns that thread, the on/off switch of
// disk streaming and one disk read scheduler per storage device.
//
// The stream preload thread runs in passes: it hands the posted page requests of the sample streams to the
// schedulers (and drops the references voices handed back), drives the sample preload manager, lets every
// open sample stream update its preload buffers and queue its preload reads, and gives every pending client
// one preload step. It sleeps 5 ms between passes while streaming is on, 50 ms while it is off.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/text/fstring.h"
#include "base/core/thread/flock.h"
#include "base/core/thread/fthread.h"
#include "ombrix4/streaming/cache/streamcache.h"

#include <atomic>
#include <map>
#include <string>

namespace Ombrix {

class DiskStreamManager;
class SampleStream;
class StreamPreloadService;

class StreamPreloadClient {
public:
    // Built pending (served at the next pass once added).
    StreamPreloadClient();
    // Leaves the client list if still on it.
    virtual ~StreamPreloadClient();
    StreamPreloadClient(const StreamPreloadClient&) = delete;
    StreamPreloadClient& operator=(const StreamPreloadClient&) = delete;

    // One step of the client's preloading; true when it needs nothing more.
    virtual bool preloadStep();
    // Drops the client's preload holds (the page cache changes its pages); renewed by the next step.
    virtual bool refreshPreload();
    // The client's sample stream, or null.
    virtual SampleStream* stream();
    // Takes the client lock, then setPendingUnlocked.
    virtual void setPending(bool pending);
    // Enters or leaves the pending list (nothing when the flag does not change). Caller holds the client
    // lock.
    virtual void setPendingUnlocked(bool pending);

    bool isPending() const { return pending; }
    bool isListed() const { return listed; }

private:
    friend void addClient(StreamPreloadClient& client);
    friend void removeClient(StreamPreloadClient& client);
    friend void refreshClients(SampleStream* stream);
    friend void requeueUnfinished(SampleStream* stream);
    friend void runPreloadPass();
    friend struct ClientLists;

    StreamPreloadClient* prevClient = this;
    StreamPreloadClient* nextClient = this;
    StreamPreloadClient* prevPending = this;
    StreamPreloadClient* nextPending = this;
    bool pending = true;
    bool listed = false;
};

// The client list (each takes the client lock for its whole run).
void addClient(StreamPreloadClient& client);
void removeClient(StreamPreloadClient& client);
// refreshPreload of every client, or of those whose stream() is the stream given.
void refreshClients(SampleStream* stream);
// A preload step of every client (or of those of the stream given); unfinished ones become pending.
void requeueUnfinished(SampleStream* stream);
// One step of every pending client; the unfinished ones are pending again for the next pass, in order.
void runPreloadPass();
// Clients listed, and pending (tests).
Korvane::int32 clientCount();
Korvane::int32 pendingClientCount();
// The client lock.
Korvane::FLock& clientLock();

class StreamPreloadThread : public Korvane::FThread {
public:
    explicit StreamPreloadThread(StreamPreloadService* service);
    Korvane::int32 run() override;

    std::atomic<bool> stopRequested{false};
    // Passes run so far (tests wait on it).
    std::atomic<Korvane::int64> passes{0};

private:
    StreamPreloadService* service;
};

class StreamPreloadService final : public IStreamCacheHost {
public:
    // The service; made (with its thread running, installed as the page cache's host) when create is set
    // and there is none, else null when there is none.
    static StreamPreloadService* getService(bool create);
    // Stops the thread and the schedulers and deletes the service (nothing without one).
    static void destroyService();

    // The scheduler of the storage device that holds the file of a path (a native path, or the file of an
    // archive); made on first use.
    DiskStreamManager* diskManagerFor(const Korvane::ConstString& path);
    // The decimal number of the device that holds a native path, or "### no id ###".
    static Korvane::String diskIdentity(const Korvane::ConstString& path);
    // The cache's PreloadTime and StreamTime; the schedulers' margin follows. False when the cache refuses.
    bool setPreloadTime(double seconds);
    bool setStreamTime(double seconds);
    // Disk streaming on or off ("Disk Streaming"/"Enable"); off when the service is made.
    void setActive(bool active);
    bool isActive() const { return active.load(); }
    // The drop switch: schedulers may throw reads away that cannot be done in time (off for offline work).
    void setDropEnabled(bool enabled) { dropEnabled.store(enabled); }
    // min(0.5, 0.5 x min(PreloadTime, StreamTime)) seconds.
    static double preloadLength();
    StreamPreloadThread* getThread() const { return thread; }
    Korvane::int32 diskCount();

    // IStreamCacheHost
    void releaseAllPreloadHolds() override;
    void renewAllPreloadHolds() override;
    bool setOpenStreamsPageSize(Korvane::int32 pageSize) override;
    bool isDropEnabled() const override { return dropEnabled.load(); }
    void shutDown() override;

private:
    StreamPreloadService();
    ~StreamPreloadService();

    std::map<std::u16string, DiskStreamManager*> disks;
    Korvane::FLock disksLock{"FLock"};
    StreamPreloadThread* thread = nullptr;
    std::atomic<bool> active{false};
    std::atomic<bool> dropEnabled{true};
};

} // namespace Ombrix
