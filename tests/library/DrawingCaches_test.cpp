// The library views draw text as the widgets do: the same release of the process-wide font caches
// at exit keeps the sanitizer build's leak checker on this program's own memory.
#include "gui/GuiEnvironment_test.cpp"
