// Small libraries for the module tests, built in variants (one shared library each):
//   KR_STUB_PLAIN        no start entry and no factory entry
//   KR_STUB_REFUSING     a start entry that refuses
//   KR_STUB_NULLFACTORY  a start entry that agrees and a factory entry that answers null
// Every variant has a stop entry and counts its starts and stops; the tests read the counts while they
// keep the library loaded themselves.

#define KR_STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int starts = 0;
int stops = 0;
} // namespace

#if defined(KR_STUB_REFUSING) || defined(KR_STUB_NULLFACTORY)
KR_STUB_EXPORT int InitDll() {
    ++starts;
#ifdef KR_STUB_REFUSING
    return 0;
#else
    return 1;
#endif
}
#endif

#ifdef KR_STUB_NULLFACTORY
KR_STUB_EXPORT void* GetPluginFactory() {
    return nullptr;
}
#endif

KR_STUB_EXPORT int ExitDll() {
    ++stops;
    return 1;
}

KR_STUB_EXPORT int stubModuleStarts() {
    return starts;
}

KR_STUB_EXPORT int stubModuleStops() {
    return stops;
}
