// A minimal plug-in library for the loader and DLL cache tests.
extern "C" int ZentTestEntry() { return 42; }
