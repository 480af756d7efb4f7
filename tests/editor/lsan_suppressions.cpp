// fontconfig keeps pieces of its parsed configuration for the life of the
// process without a pointer LeakSanitizer can see; they are not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
