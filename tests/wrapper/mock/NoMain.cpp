// A shared object without the plug-in entry: the loader must say it found
// no main and go on without an effect.
extern "C" __attribute__((visibility("default"))) int QebNotAPlugIn()
{
    return 42;
}
