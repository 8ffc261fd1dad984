#pragma once
// Releases the font caches cairo and fontconfig keep for the whole process when the tests end,
// so the leak checker of the sanitizer build sees only the program's own memory. Including this
// header registers the cleanup once per test program.

#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace drawing_caches {

class Environment : public ::testing::Environment {
public:
    void TearDown() override
    {
        cairo_debug_reset_static_data();
        // fontconfig comes in with cairo; it is looked up rather than linked by name.
        if (auto fini = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "FcFini")))
            fini();
    }
};

inline const ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace drawing_caches
