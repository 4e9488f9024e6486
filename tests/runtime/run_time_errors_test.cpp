// Raising a run-time error: with an intercept set, the intercept takes it
// and nothing is reported.
#include <gtest/gtest.h>

#include "lifecycle/lifecycle.h"
#include "runtime/run_time_errors.h"
#include "support/console_fixture.h"

namespace {

class RunTimeErrors : public ConsoleFixture {};

TEST_F(RunTimeErrors, InterceptTakesTheErrorInstead) {
    start({false, true});
    struct Caught {
        ErrorCode code;
    };
    set_error_intercept([](ErrorCode code) { throw Caught{code}; });
    try {
        raise_error(13);
        FAIL() << "raise_error returned";
    } catch (const Caught& caught) {
        EXPECT_EQ(caught.code, 13);
    }
    clear_error_intercept();
    EXPECT_EQ(host.output, "") << "nothing reported";
    EXPECT_EQ(recorded_error_code(), 0) << "nothing recorded";
}

}  // namespace
