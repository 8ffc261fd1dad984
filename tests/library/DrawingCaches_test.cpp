// Releases the font caches cairo and fontconfig keep for the whole process, so the leak checker
// of the sanitizer build sees only this program's own memory.

#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

class DrawingCaches : public ::testing::Environment {
public:
    void TearDown() override
    {
        cairo_debug_reset_static_data();
        // fontconfig comes in with cairo; it is looked up rather than linked by name.
        if (auto fini = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "FcFini")))
            fini();
    }
};

const ::testing::Environment* const drawingCaches = ::testing::AddGlobalTestEnvironment(new DrawingCaches);

}  // namespace
