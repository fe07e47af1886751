// The two program endings of the foundations and the formatted-message helper.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "scorelink/core.hpp"

namespace scorelink {

void fatal_exit(const char* message)
{
    std::fprintf(stdout, "%s\n", message);
    std::fprintf(stdout, "\n\nType return to exit\n");
    std::fflush(stdout);
    (void)std::getchar();
    std::exit(1);
}

void alloc_error(const char* message)
{
    std::fprintf(stderr, "Numerical Recipes run-time error...\n");
    std::fprintf(stderr, "%s\n", message);
    std::fprintf(stderr, "...now exiting to system...\n");
    std::exit(1);
}

namespace detail {

void fatal_format(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    fatal_exit(buf);
}

void print_chars(std::FILE* fp, char c, int count)
{
    for (int i = 0; i < count; i++) std::fputc(c, fp);
}

}  // namespace detail
}  // namespace scorelink
