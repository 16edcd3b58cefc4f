// The application program's one exported symbol: the engine calls it once the view is in place.

#include "main.h"

#include "engine/app_api.h"
#include "engine/engine.h"

extern "C" VELMOR_ENGINE_EXPORT void velmor_app_main(VelmorEngineRef engine, int argc,
                                                     const char* const* argv) {
    appMain(engine::AppContext(engine, engine::argumentsFromUtf8(argc, argv)));
}
