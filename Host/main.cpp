// plexima-host: the stand-in host that drives the plug-in as a DAW would.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: plexima-host [command]\n");
        return 0;
    }
    std::printf("Plexima stand-in host\n");
    return 0;
}
