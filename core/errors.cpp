// The two program endings of the foundations and their formatted forms.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/support.hpp"
#include "scorelink/core.hpp"

namespace scorelink {

namespace {

std::atomic<EndingHandler> ending_handler{nullptr};

}  // namespace

EndingHandler set_ending_handler(EndingHandler h) { return ending_handler.exchange(h); }

void throw_ending(const Ending& e) { throw EndingError(e.kind, e.status, e.message); }

namespace detail {

void offer_ending(EndingKind kind, int status, const char* message)
{
    if (const EndingHandler h = ending_handler.load()) h(Ending{kind, status, message});
}

}  // namespace detail

namespace {

// The fatal ending: the message on standard output (with a line end when
// terminate), "\n\nType return to exit\n", a wait for one character, status 1.
[[noreturn]] void end_with(const char* message, bool terminate)
{
    detail::offer_ending(EndingKind::fatal, 1, message);
    std::fprintf(stdout, terminate ? "%s\n" : "%s", message);
    std::fprintf(stdout, "\n\nType return to exit\n");
    std::fflush(stdout);
    (void)std::getchar();
    std::exit(1);
}

}  // namespace

void fatal_exit(const char* message)
{
    end_with(message, true);
}

void alloc_error(const char* message)
{
    detail::offer_ending(EndingKind::allocation, 1, message);
    std::fprintf(stderr, "Numerical Recipes run-time error...\n");
    std::fprintf(stderr, "%s\n", message);
    std::fprintf(stderr, "...now exiting to system...\n");
    std::exit(1);
}

namespace {

// A message formatted as by printf, cut at 1023 characters.
struct Message {
    char text[1024];
    Message(const char* fmt, va_list ap) { std::vsnprintf(text, sizeof text, fmt, ap); }
};

}  // namespace

void fatal_exitf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const Message m(fmt, ap);
    va_end(ap);
    fatal_exit(m.text);
}

namespace detail {

void fatal_format(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const Message m(fmt, ap);
    va_end(ap);
    fatal_exit(m.text);
}

void fatal_unterminated(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const Message m(fmt, ap);
    va_end(ap);
    end_with(m.text, false);
}

void print_chars(std::FILE* fp, char c, int count)
{
    for (int i = 0; i < count; i++) std::fputc(c, fp);
}

}  // namespace detail
}  // namespace scorelink
