#ifndef QORSurfacicManipulatorsExport_h
#define QORSurfacicManipulatorsExport_h

// The plug-in is built with hidden visibility: only what carries this macro is exported.
#if defined(_MSC_VER)
#define QOR_SURFACIC_EXPORT __declspec(dllexport)
#else
#define QOR_SURFACIC_EXPORT __attribute__((visibility("default")))
#endif

#define QOR_SURFACIC_LIBRARY "QORSurfacicManipulators"

// Marker of the module; answers 1.
extern "C" QOR_SURFACIC_EXPORT int FENWORTH_ZUB2_INTERNAL_QORSurfacicManipulators();

#endif
