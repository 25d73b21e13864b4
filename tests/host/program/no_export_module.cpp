// A shared library that loads but does not export CreateServiceObject: the
// host program must refuse it by name.
extern "C" int NotTheFactory() {
    return 0;
}
