// A module the tests open to check how modules are found and loaded.
extern "C" __attribute__((visibility("default"))) int kestro_probe_answer()
{
    return 42;
}
