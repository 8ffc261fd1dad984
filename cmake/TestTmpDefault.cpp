// A test executable run by hand, outside CTest, keeps its temporaries and the pictures it writes
// for review in its build tree's folder of temporaries, as under CTest, never in the system's.
// Set before main, so that gtest's TempDir and every temporary file made later find it.

#include <cstdlib>

namespace {

[[maybe_unused]] const bool kTemporariesInTheBuildTree = [] {
    // A folder given by CTest or by the person running the test stands.
    ::setenv("TEST_TMPDIR", PLEXIMA_TEST_TMPDIR "/", 0);
    ::setenv("TMPDIR", PLEXIMA_TEST_TMPDIR, 0);
    return true;
}();

}  // namespace
