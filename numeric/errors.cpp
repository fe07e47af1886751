// The error ending of the numerical toolkit.
#include <cstdarg>
#include <cstdio>

#include "core/support.hpp"
#include "numeric/support.hpp"

namespace scorelink {

namespace detail {

// Takes printf-style arguments; text beyond 1023 characters is cut off. offer_ending receives the
// message before anything reaches stderr.
void mv_error_exit(const char* fmt, ...)
{
    char message[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(message, sizeof message, fmt, ap);
    va_end(ap);
    offer_ending(EndingKind::numeric, 1, message);
    std::fprintf(stderr, "Morvane error occured\n");
    // Written with fputs because the text is already formatted: a percent sign in it must not be
    // interpreted again.
    std::fputs(message, stderr);
    std::fprintf(stderr, "Exiting the system. Good bye!\n");
    std::fflush(stderr);
    end_program(EndingKind::numeric, 1, message);
}

}  // namespace detail

void mv_error(const char* source, const char* message)
{
    detail::mv_error_exit("Source: %s, Error: %s\n", source, message);
}

}  // namespace scorelink
