// main() of the test executables that need nothing beyond doctest's own runner.
#include <doctest/doctest.h>

int main(int argc, char** argv)
{
    return doctest::Context{argc, argv}.run();
}
