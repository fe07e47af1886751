// The error ending of the numerical toolkit.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "numeric/support.hpp"

namespace scorelink {

namespace detail {

void mv_error_exit(const char* fmt, ...)
{
    std::fprintf(stderr, "Morvane error occured\n");
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "Exiting the system. Good bye!\n");
    std::fflush(stderr);
    std::exit(1);
}

}  // namespace detail

void mv_error(const char* source, const char* message)
{
    detail::mv_error_exit("Source: %s, Error: %s\n", source, message);
}

}  // namespace scorelink
