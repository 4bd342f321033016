// The one source of the targets that build the shared precompiled headers (cmake/LuPrecompiledHeaders.cmake).
// It only has to compile; the test host links it as a program, so it has an entry point.
int main() {
    return 0;
}
