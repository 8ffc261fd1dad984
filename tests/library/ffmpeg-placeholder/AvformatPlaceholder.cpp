// Stands where FFmpeg's libavformat is looked for, with none of its calls: the decoder's test
// puts it first on the loader's path to see how a library it cannot use is reported.
extern "C" int plexima_avformat_placeholder()
{
    return 0;
}
