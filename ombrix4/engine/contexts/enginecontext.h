// The context of one engine's module processors: the host-application interface (name, creation of
// messages and framework objects) and the framework's class creation; through it a module processor
// finds its engine.
#pragma once

#include "base/core/object/ihostclasses.h"
#include "base/plugininterface/interfaces/ihostapplication.h"

#include <atomic>

namespace Ombrix {

class Engine;

class EngineContext : public Korvane::IHostClasses {
public:
    // The identifier a module processor asks for to reach the context (and so its engine).
    static constexpr Korvane::FUID iid{0x6B1E9C3A, 0x5D7F4A28, 0x9E0C71B4, 0xA3F2D856};
    // The product name the context reports as the host application's name.
    static constexpr const char* kProductName = "Ombrix 4";

    // One reference for the creator; destroyed on its last release. The engine is not owned.
    explicit EngineContext(Engine* engine);

    // FUnknown, the context identifier and IHostClasses answer the context; IHostApplication the
    // host-application part. Each adds a reference.
    Korvane::tresult queryInterface(const Korvane::TUID iid, void** obj) override;
    Korvane::uint32 addRef() override;
    Korvane::uint32 release() override;
    // A new framework object from the class registry: 0 with an object, 1 without.
    Korvane::int32 createInstance(const Korvane::TUID classId, Korvane::FUnknown** out) override;

    // The engine, or null once the engine is gone (a module may hold the context longer).
    Engine* getEngine() const { return engine.load(std::memory_order_acquire); }
    // Called by the engine as it is destroyed.
    void detachEngine() { engine.store(nullptr, std::memory_order_release); }

private:
    // The host-application part; its reference counting is the context's.
    class ImpQevHostApplication : public Korvane::Qev::IHostApplication {
    public:
        explicit ImpQevHostApplication(EngineContext* owner) : owner(owner) {}
        Korvane::tresult queryInterface(const Korvane::TUID iid, void** obj) override;
        Korvane::uint32 addRef() override;
        Korvane::uint32 release() override;
        // The product name in 16-bit characters; 0.
        Korvane::tresult getName(Korvane::Qev::String128 name) override;
        // The context's createInstance, then the object asked for the interface (its creation reference
        // released); the creation's result when no object was made, else the query's.
        Korvane::tresult createInstance(const Korvane::TUID cid, const Korvane::TUID iid, void** obj) override;

    private:
        EngineContext* owner;
    };

    virtual ~EngineContext();

    std::atomic<Korvane::int32> refCount{1};
    ImpQevHostApplication hostApplication{this};
    std::atomic<Engine*> engine;
};

} // namespace Ombrix
