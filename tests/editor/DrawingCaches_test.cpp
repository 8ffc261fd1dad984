// Releases the caches cairo and fontconfig keep for the whole process, so the leak checker of
// the sanitizer build sees only this program's own memory.

#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

class EditorDrawingCaches : public ::testing::Environment {
public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    if (auto fini = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "FcFini"))) fini();
  }
};

const ::testing::Environment* const editorDrawingCaches =
    ::testing::AddGlobalTestEnvironment(new EditorDrawingCaches);

}  // namespace
