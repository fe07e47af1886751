// The two program endings of the foundations and their formatted forms.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <io.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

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

void end_program(EndingKind kind, int status, const char* message)
{
#if defined(SCORELINK_ENDINGS_THROW)
    throw EndingError(kind, status, message);
#else
    (void)kind;
    (void)message;
    std::exit(status);
#endif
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
    // Only a person at a terminal can answer; on a pipe, a file or an empty
    // input the wait would hang a batch job or a pipeline.
    if (detail::stdin_is_terminal()) (void)std::getchar();
    detail::end_program(EndingKind::fatal, 1, message);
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
    detail::end_program(EndingKind::allocation, 1, message);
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

std::string format_text(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    va_end(again);
    return text;
}

void fatal_unterminated(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const Message m(fmt, ap);
    va_end(ap);
    end_with(m.text, false);
}

void fatal_detail(const char* stated, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const Message detail(fmt, ap);
    va_end(ap);
    fatal_format("%s\n%s", stated, detail.text);
}

// Standard C++ cannot tell whether a stream is interactive, so this asks the
// platform: isatty on POSIX systems, _isatty on Windows (the same call under
// another name). Where neither exists the answer is "not a terminal", and
// fatal_exit then ends without waiting, which never hangs.
bool stdin_is_terminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stdin)) != 0;
#elif defined(__unix__) || defined(__APPLE__)
    return isatty(fileno(stdin)) != 0;
#else
    return false;
#endif
}

CodeText::CodeText(char code)
{
    const unsigned char c = static_cast<unsigned char>(code);
    if (c > 32 && c < 127)
        std::snprintf(text, sizeof text, "'%c'", code);
    else
        std::snprintf(text, sizeof text, "character %d", static_cast<int>(c));
}

void print_chars(std::FILE* fp, char c, int count)
{
    for (int i = 0; i < count; i++) std::fputc(c, fp);
}

}  // namespace detail
}  // namespace scorelink
