// The replaceable ending handler: every kind of ending offers itself to the
// installed handler first; a throwing handler takes it over, a returning one
// lets it go on as usual.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/scorelink.hpp"
#include "support/test_support.hpp"

namespace scorelink {
namespace {

// Installs a handler for the life of the object.
class HandlerScope {
public:
    // The handler returned by set_ending_handler is kept, so scopes can nest and each puts back
    // what it found.
    explicit HandlerScope(EndingHandler h) : previous_(set_ending_handler(h)) {}
    // This also runs when the test leaves early or by an exception, so the handler does not leak
    // into later tests.
    ~HandlerScope() { set_ending_handler(previous_); }

private:
    EndingHandler previous_;
};

struct EndingCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*end)();
    EndingKind kind;
    int status;
    const char* message;
};

void not_positive_definite()
{
    // Elimination gives the pivots 1 and 1 - 2 * 2 / 1 = -3, so it fails at index 1 counted from
    // 0, the i-value in the expected message.
    double a[4] = {1.0, 2.0, 2.0, 1.0};  // eigenvalues 3 and -1
    dpdch(a, 2);
}

// The messages are what the handler receives, without the prompt or heading that the printed
// endings add. The spline ending is the one with status -1.
const EndingCase kEndings[] = {
    {"fatal_exit", [] { fatal_exit("the message"); }, EndingKind::fatal, 1, "the message"},
    {"fatal_exitf", [] { fatal_exitf("score %d of %s", 7, "X"); }, EndingKind::fatal, 1,
     "score 7 of X"},
    {"alloc_error", [] { alloc_error("allocation failure in dvector()"); },
     EndingKind::allocation, 1, "allocation failure in dvector()"},
    {"mv_error", [] { mv_error("mv_dot", "wrong offset info"); }, EndingKind::numeric, 1,
     "Source: mv_dot, Error: wrong offset info\n"},
    {"spline", not_positive_definite, EndingKind::spline, -1,
     "i-value = 1\nError, dpdch: Input error \nMatrix is not positive definite\n"},
};

TEST(EndingHandler, AThrowingHandlerTakesEveryKindOfEndingOver)
{
    const HandlerScope scope(throw_ending);
    for (const EndingCase& c : kEndings) {
        SCOPED_TRACE(c.name);
        try {
            c.end();
            // Reached only if the handler did not throw and the ending came back to its caller.
            ADD_FAILURE() << "the ending returned";
        } catch (const EndingError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.status(), c.status);
            // Wrapping what() in a string makes this compare the text and not two pointers.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(EndingHandler, RecordsOwningStorageUnwindThroughAnEnding)
{
    const HandlerScope scope(throw_ending);
    testing::TempDir dir;
    // The score 99 lies above the maximum of 10, so the reader ends on the third line while x is
    // in use.
    testing::write_file("scores.dat", "1\n2\n99\n");
    USTATS x;
    EXPECT_THROW(ReadRawGet_USTATS("scores.dat", 1, 0, 10, 1, 'X', &x), EndingError);
    // The program goes on: a later analysis works as usual.
    testing::write_file("good.dat", "1\n2\n3\n");
    // The same record is filled again after the failed read, so it must still be usable: three
    // persons.
    ReadRawGet_USTATS("good.dat", 1, 0, 10, 1, 'X', &x);
    EXPECT_EQ(x.n, 3);
}

TEST(EndingHandler, SetReturnsThePreviousHandlerAndNullRestoresTheUsualEndings)
{
    // A null result means no handler was installed, which holds only if earlier tests in the
    // process restored theirs.
    EXPECT_EQ(set_ending_handler(throw_ending), nullptr);
    EXPECT_EQ(set_ending_handler(nullptr), throw_ending);
    EXPECT_FATAL(fatal_exit("ends as usual"), "ends as usual");
}

int returned = 0;
void count_and_return(const Ending&) { returned++; }

TEST(EndingHandler, AHandlerThatReturnsLetsTheEndingGoOn)
{
    // The handler is installed inside the death test statement, which runs in a child process, so
    // the parent keeps its own handler and needs no HandlerScope.
    EXPECT_FATAL(
        {
            set_ending_handler(count_and_return);
            fatal_exit("still ends");
        },
        "still ends");
    // The same rule for a numeric ending: its usual heading and source line still appear, and the
    // status is 1.
    EXPECT_EXIT(
        {
            set_ending_handler(count_and_return);
            mv_error("mv_dot", "wrong offset info");
        },
        ::testing::ExitedWithCode(1), "Morvane error occured\nSource: mv_dot");
}

}  // namespace
}  // namespace scorelink
