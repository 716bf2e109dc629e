// main() of the test executables that need nothing beyond doctest's own runner.
#include <doctest/doctest.h>

#include <iostream>

namespace {

// doctest passes a run whose filters select no test case. Under CTest that would hide a test case whose
// name the registration split or mangled (a ';' splits it in two), so such a run fails here.
class SelectedNone final : public doctest::IReporter {
public:
    explicit SelectedNone(const doctest::ContextOptions& /*options*/) {}

    static bool happened() { return happened_; }

    void test_run_end(const doctest::TestRunStats& stats) override
    {
        happened_ = stats.numTestCasesPassingFilters == 0;
    }

    void report_query(const doctest::QueryData& /*data*/) override {}
    void test_run_start() override {}
    void test_case_start(const doctest::TestCaseData& /*test*/) override {}
    void test_case_reenter(const doctest::TestCaseData& /*test*/) override {}
    void test_case_end(const doctest::CurrentTestCaseStats& /*stats*/) override {}
    void test_case_exception(const doctest::TestCaseException& /*exception*/) override {}
    void subcase_start(const doctest::SubcaseSignature& /*subcase*/) override {}
    void subcase_end() override {}
    void log_assert(const doctest::AssertData& /*data*/) override {}
    void log_message(const doctest::MessageData& /*data*/) override {}
    void test_case_skipped(const doctest::TestCaseData& /*test*/) override {}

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
