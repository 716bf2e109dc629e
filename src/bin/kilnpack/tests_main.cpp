// The harness of kilnpack_tests: doctest, running the table in name order and naming each verdict.

#include "support/listener.hpp"

#include <doctest/doctest.h>

#include <mutex>
#include <ostream>

namespace {

// Prints one line per finished test case, beside doctest's own report of the failures.
class Verdicts final : public fernhollow::tests::Listener {
public:
    explicit Verdicts(const doctest::ContextOptions& options) : out_(*options.cout) {}

    void test_case_start(const doctest::TestCaseData& test) override { name_ = test.m_name; }
    void test_case_end(const doctest::CurrentTestCaseStats& stats) override
    {
        const std::lock_guard lock{mutex_};
        out_ << (stats.testCaseSuccess ? "PASSED " : "FAILED ") << name_ << '\n' << std::flush;
    }

private:
    std::ostream& out_;
    std::mutex mutex_;
    const char* name_ = "";
};

REGISTER_LISTENER("verdicts", 1, Verdicts);

}  // namespace

int main(int argc, char** argv)
{
    doctest::Context context;
    context.setOption("order-by", "name");  // the table's order; the command line may still override it
    context.applyCommandLine(argc, argv);
    return context.run();
}
