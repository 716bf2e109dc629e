// main() of the test executables that need nothing beyond doctest's own runner.
#include "support/listener.hpp"

#include <doctest/doctest.h>

#include <iostream>

namespace {

// doctest passes a run whose filters select no test case. Under CTest that would hide a test case whose
// name the registration split or mangled (a ';' splits it in two), so such a run fails here.
class SelectedNone final : public fernhollow::tests::Listener {
public:
    explicit SelectedNone(const doctest::ContextOptions& /*options*/) {}

    static bool happened() { return happened_; }

    void test_run_end(const doctest::TestRunStats& stats) override
    {
        happened_ = stats.numTestCasesPassingFilters == 0;
    }

private:
    static inline bool happened_ = false;
};

REGISTER_LISTENER("selected-none", 1, SelectedNone);

}  // namespace

int main(int argc, char** argv)
{
    const int result = doctest::Context{argc, argv}.run();
    if (SelectedNone::happened()) {
        std::cerr << "no test case matches the filters given\n";
        return 1;
    }
    return result;
}
